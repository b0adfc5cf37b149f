#include "names/codec.h"

#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "presence/mac_key.h"

namespace qv::names {

std::string encodeNames(const std::map<std::string, DeviceName>& names) {
    nlohmann::ordered_json devices = nlohmann::ordered_json::object();
    for (const auto& [mac, name] : names) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        if (!name.Name.empty()) entry["name"] = name.Name;
        if (!name.Note.empty()) entry["note"] = name.Note;
        devices[mac] = std::move(entry);
    }
    return jsonText(nlohmann::ordered_json{{"version", 1}, {"devices", std::move(devices)}});
}

namespace {

using nlohmann::json;

// A text member: false when present with another type than text or null.
bool readText(const json& object, const char* key, std::string& out) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) return false;
    out = found->get<std::string>();
    return true;
}

}  // namespace

DecodedNames decodeNames(std::string_view text) {
    // A repeated key counts with its last value, as the parser keeps it.
    const json file = json::parse(text, nullptr, false);
    if (!file.is_object()) return {{}, false};
    const auto version = file.find("version");
    const auto devices = file.find("devices");
    if (version == file.end() || !version->is_number_unsigned() || version->get<std::uint64_t>() != 1 ||
        devices == file.end() || !devices->is_object())
        return {{}, false};
    DecodedNames decoded;
    for (const auto& [key, value] : devices->items()) {
        const std::string mac = presence::macKey(key);
        DeviceName name;
        if (mac.empty() || !value.is_object() || !readText(value, "name", name.Name) ||
            !readText(value, "note", name.Note)) {
            decoded.whole = false;
            continue;
        }
        if (name.Name.empty() && name.Note.empty()) continue;
        // Two spellings of one MAC: one name would be dropped on the next write.
        if (!decoded.names.emplace(mac, std::move(name)).second) decoded.whole = false;
    }
    return decoded;
}

}  // namespace qv::names
