#include "history/codec.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "base/json_text.h"

namespace qv::history {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

void putText(ordered_json& object, const char* key, const std::string& value) {
    if (!value.empty()) object[key] = value;
}

void putFlag(ordered_json& object, const char* key, bool value) {
    if (value) object[key] = true;
}

ordered_json encodeDevice(const Device& d) {
    ordered_json object = ordered_json::object();
    object["ip"] = d.IP;
    object["mac"] = d.MAC;
    putText(object, "hostname", d.Hostname);
    object["enriched"] = d.Enriched;
    putText(object, "organization", d.Organization);
    putText(object, "possible_organization", d.PossibleOrganization);
    putText(object, "device_label", d.DeviceLabel);
    putText(object, "notes", d.Notes);
    putFlag(object, "randomized", d.Randomized);
    putFlag(object, "vendor_known", d.VendorKnown);
    putFlag(object, "virtualized", d.Virtualized);
    putText(object, "explanation", d.Explanation);
    return object;
}

ordered_json encodeEntry(const Entry& e) {
    ordered_json object = ordered_json::object();
    object["time"] = formatRFC3339Local(e.Time);
    object["subnet"] = e.Subnet;
    putText(object, "network", e.Network);
    putFlag(object, "stopped", e.Stopped);
    ordered_json devices = ordered_json::array();
    for (const auto& device : e.Devices) devices.push_back(encodeDevice(device));
    object["devices"] = std::move(devices);
    return object;
}

// Reads the fields of one JSON object; any value of the wrong type clears ok.
class FieldReader {
public:
    explicit FieldReader(const json& object) : object_(object), ok_(object.is_object()) {}

    bool ok() const { return ok_; }

    const json* find(const char* key) {
        if (!ok_) return nullptr;
        const auto found = object_.find(key);
        return found == object_.end() || found->is_null() ? nullptr : &*found;
    }
    void text(const char* key, std::string& into) {
        if (const json* value = find(key)) {
            ok_ = value->is_string();
            if (ok_) into = value->get<std::string>();
        }
    }
    void flag(const char* key, bool& into) {
        if (const json* value = find(key)) {
            ok_ = value->is_boolean();
            if (ok_) into = value->get<bool>();
        }
    }
    void fail() { ok_ = false; }

private:
    const json& object_;
    bool ok_;
};

std::optional<Device> decodeDevice(const json& value) {
    Device d;
    FieldReader r(value);
    r.text("ip", d.IP);
    r.text("mac", d.MAC);
    r.text("hostname", d.Hostname);
    r.flag("enriched", d.Enriched);
    r.text("organization", d.Organization);
    r.text("possible_organization", d.PossibleOrganization);
    r.text("device_label", d.DeviceLabel);
    r.text("notes", d.Notes);
    r.flag("randomized", d.Randomized);
    r.flag("vendor_known", d.VendorKnown);
    r.flag("virtualized", d.Virtualized);
    r.text("explanation", d.Explanation);
    if (!r.ok()) return std::nullopt;
    return d;
}

std::optional<Entry> decodeEntry(const json& value) {
    Entry e;
    FieldReader r(value);
    std::string time;
    r.text("time", time);
    if (!time.empty()) {
        auto parsed = parseRFC3339(time);
        if (parsed) {
            e.Time = *parsed;
        } else {
            r.fail();
        }
    }
    r.text("subnet", e.Subnet);
    r.text("network", e.Network);
    r.flag("stopped", e.Stopped);
    if (const json* devices = r.find("devices")) {
        if (!devices->is_array()) return std::nullopt;
        for (const auto& device : *devices) {
            auto decoded = decodeDevice(device);
            if (!decoded) return std::nullopt;
            e.Devices.push_back(std::move(*decoded));
        }
    }
    if (!r.ok()) return std::nullopt;
    return e;
}

}  // namespace

std::string encodeEntries(const std::vector<Entry>& entries) {
    ordered_json list = ordered_json::array();
    for (const auto& entry : entries) list.push_back(encodeEntry(entry));
    return jsonText(list);
}

DecodedEntries decodeEntries(std::string_view text) {
    const json list = json::parse(text, nullptr, false);
    if (!list.is_array()) return {{}, false};
    DecodedEntries decoded;
    for (const auto& value : list) {
        if (auto entry = decodeEntry(value)) {
            decoded.entries.push_back(std::move(*entry));
        } else {
            decoded.whole = false;
        }
    }
    return decoded;
}

}  // namespace qv::history
