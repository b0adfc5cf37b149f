/*
 * Writes scan history entries and their devices as JSON and reads them back. Encoding builds
 * ordered objects and leaves out empty texts and false flags. Decoding feeds the parser's SAX
 * events to EntriesReader, which tracks its Level and fills one Entry and one Device at a time
 * through key tables of member pointers. For each object it notes which keys held a wrongly typed
 * value. An entry with any wrong key or an unparsable time is dropped and whole turns false, and
 * text that is not a JSON array yields nothing.
 */
#include "history/codec.h"

#include <string_view>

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
    // Written only when known, so that files without it stay as they were.
    putText(object, "local_hint", d.LocalHint);
    // Always written, even when false; the reader also takes an absent flag as false.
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
    // Written by formatRFC3339Local and read back by parseRFC3339 when the entry closes.
    object["time"] = formatRFC3339Local(e.Time);
    object["subnet"] = e.Subnet;
    putText(object, "network", e.Network);
    putText(object, "gateway_mac", e.GatewayMAC);
    putFlag(object, "stopped", e.Stopped);
    ordered_json devices = ordered_json::array();
    for (const auto& device : e.Devices) devices.push_back(encodeDevice(device));
    object["devices"] = std::move(devices);
    return object;
}

// Pairs a JSON key with a pointer to a string member, so one table lookup finds any text field of
// Entry or Device.
template <typename Record>
struct TextField {
    std::string_view key;
    std::string Record::*field;
};

template <typename Record>
struct FlagField {
    std::string_view key;
    bool Record::*field;
};

// "time" and "devices" are not in this table because entryValue handles both itself.
constexpr TextField<Entry> entryTexts[] = {
    {"subnet", &Entry::Subnet}, {"network", &Entry::Network}, {"gateway_mac", &Entry::GatewayMAC}};
constexpr FlagField<Entry> entryFlags[] = {{"stopped", &Entry::Stopped}};
constexpr TextField<Device> deviceTexts[] = {
    {"ip", &Device::IP},
    {"mac", &Device::MAC},
    {"hostname", &Device::Hostname},
    {"local_hint", &Device::LocalHint},
    {"organization", &Device::Organization},
    {"possible_organization", &Device::PossibleOrganization},
    {"device_label", &Device::DeviceLabel},
    {"notes", &Device::Notes},
    {"explanation", &Device::Explanation},
};
constexpr FlagField<Device> deviceFlags[] = {{"enriched", &Device::Enriched},
                                             {"randomized", &Device::Randomized},
                                             {"vendor_known", &Device::VendorKnown},
                                             {"virtualized", &Device::Virtualized}};

// Builds the entries straight from the parser's events. A full history (20
// scans of 1,000 devices) is read each time the history page shows, and a
// document tree of it would cost more than the parsing itself. Reads as a
// tree would: a repeated key counts with its last value only.
class EntriesReader {
public:
    using string_t = json::string_t;

    std::vector<Entry> entries;
    // False once anything was dropped or passed over: a non-object in the list, a wrong entry, or
    // a bad time.
    bool whole = true;

    // Null counts as the right type for every field and clears it.
    bool null() { return scalar(Value::null, nullptr, false); }
    bool boolean(bool value) { return scalar(Value::flag, nullptr, value); }
    // Numbers and binary values are wrong for every known key, since all fields are texts or
    // flags.
    bool number_integer(json::number_integer_t) { return scalar(Value::other, nullptr, false); }
    bool number_unsigned(json::number_unsigned_t) { return scalar(Value::other, nullptr, false); }
    bool number_float(json::number_float_t, const string_t&) { return scalar(Value::other, nullptr, false); }
    bool string(string_t& value) { return scalar(Value::text, &value, false); }
    bool binary(json::binary_t&) { return scalar(Value::other, nullptr, false); }
    bool key(string_t& key) {
        // Keys inside a passed-over value are not kept, so key_ stays the key of that value.
        if (skip_ == 0) key_ = std::move(key);
        return true;
    }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // Returning false stops sax_parse, and decodeEntries then gives no entries at all.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    enum class Value { null, flag, text, other };
    // Where the parser is: before the list, in it, in an entry, in its
    // devices, in a device.
    enum class Level { top, list, entry, devices, device };

    // The keys of one object whose (last) value has the wrong type.
    class WrongKeys {
    public:
        void clear() { keys_.clear(); }
        bool empty() const { return keys_.empty(); }
        // Erasing first makes the last value decide: {"ip":1,"ip":"x"} leaves ip not wrong.
        void set(const std::string& key, bool wrong) {
            std::erase(keys_, key);
            if (wrong) keys_.push_back(key);
        }

    private:
        std::vector<std::string> keys_;
    };

    template <typename Record, std::size_t N>
    static std::string* textField(Record& record, const TextField<Record> (&fields)[N], std::string_view key) {
        for (const auto& f : fields) {
            if (f.key == key) return &(record.*f.field);
        }
        return nullptr;
    }
    template <typename Record, std::size_t N>
    static bool* flagField(Record& record, const FlagField<Record> (&fields)[N], std::string_view key) {
        for (const auto& f : fields) {
            if (f.key == key) return &(record.*f.field);
        }
        return nullptr;
    }

    // Stores a scalar into a text or flag field; null reads as empty or
    // false. False when the value has the wrong type.
    static bool put(std::string* text, bool* flag, Value kind, string_t* value, bool boolean) {
        // Clearing first means a later duplicate key, even a null or wrongly typed one, replaces
        // an earlier value.
        if (text) text->clear();
        if (flag) *flag = false;
        if (kind == Value::null) return true;
        if (text && kind == Value::text) {
            *text = std::move(*value);
            return true;
        }
        if (flag && kind == Value::flag) {
            *flag = boolean;
            return true;
        }
        return false;
    }

    // A scalar or container under `key_` in the entry object; false when the
    // key is not one of an entry's.
    bool entryValue(Value kind, string_t* value, bool boolean) {
        // A null "devices" is an empty list, and any other scalar there is wrong. Clearing lets a
        // repeated key replace earlier devices.
        if (key_ == "devices") {
            entry_.Devices.clear();
            entryWrong_.set(key_, kind != Value::null);
            return true;
        }
        // The time text is kept aside and parsed only once the entry closes.
        std::string* text = key_ == "time" ? &time_ : textField(entry_, entryTexts, key_);
        bool* flag = flagField(entry_, entryFlags, key_);
        // Unknown keys return false, but callers ignore that, so such values are simply passed
        // over.
        if (!text && !flag) return false;
        entryWrong_.set(key_, !put(text, flag, kind, value, boolean));
        return true;
    }

    bool deviceValue(Value kind, string_t* value, bool boolean) {
        std::string* text = textField(device_, deviceTexts, key_);
        bool* flag = flagField(device_, deviceFlags, key_);
        if (!text && !flag) return false;
        deviceWrong_.set(key_, !put(text, flag, kind, value, boolean));
        return true;
    }

    bool scalar(Value kind, string_t* value, bool boolean) {
        if (skip_ > 0) return true;
        switch (level_) {
        case Level::top: return false;  // not a list
        // A scalar among the entries is dropped but makes the result not whole.
        case Level::list: whole = false; break;
        case Level::entry: entryValue(kind, value, boolean); break;
        // A scalar among the devices makes the whole devices array wrong.
        case Level::devices: devicesWrong_ = true; break;
        case Level::device: deviceValue(kind, value, boolean); break;
        }
        return true;
    }

    bool open(bool object) {
        if (skip_ > 0) {
            // Inside a passed-over value, only the depth is counted.
            ++skip_;
            return true;
        }
        switch (level_) {
        case Level::top:
            if (object) return false;  // not a list
            level_ = Level::list;
            return true;
        case Level::list:
            // An array among the entries is passed over and marks the result not whole.
            if (!object) {
                whole = false;
                skip_ = 1;
                return true;
            }
            // Reset for each entry so no field or wrong key carries over from the previous one.
            entry_ = {};
            time_.clear();
            entryWrong_.clear();
            level_ = Level::entry;
            return true;
        case Level::entry:
            // Only an array under "devices" is walked; an object there falls through and is marked
            // wrong.
            if (key_ == "devices" && !object) {
                entry_.Devices.clear();
                devicesWrong_ = false;
                level_ = Level::devices;
                return true;
            }
            // A container is wrong for every known key; under others it is passed over.
            entryValue(Value::other, nullptr, false);
            skip_ = 1;
            return true;
        case Level::devices:
            // A nested array makes the devices array wrong.
            if (!object) {
                devicesWrong_ = true;
                skip_ = 1;
                return true;
            }
            device_ = {};
            deviceWrong_.clear();
            level_ = Level::device;
            return true;
        case Level::device:
            deviceValue(Value::other, nullptr, false);
            skip_ = 1;
            return true;
        }
        return true;
    }

    bool close() {
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        switch (level_) {
        case Level::top: break;
        case Level::list: level_ = Level::top; break;
        case Level::entry: finishEntry(); break;
        case Level::devices:
            // Records the verdict for "devices"; set replaces any verdict from an earlier
            // "devices" key.
            entryWrong_.set("devices", devicesWrong_);
            level_ = Level::entry;
            break;
        case Level::device:
            // One wrong device marks the devices array wrong, which drops the whole entry in
            // finishEntry.
            if (!deviceWrong_.empty()) devicesWrong_ = true;
            entry_.Devices.push_back(std::move(device_));
            level_ = Level::devices;
            break;
        }
        return true;
    }

    void finishEntry() {
        level_ = Level::list;
        // Any wrong key, whether the entry's own or the devices verdict, drops the entry.
        bool ok = entryWrong_.empty();
        // An entry with no time, or an empty one, keeps the default Time from entry_ = {}.
        if (ok && !time_.empty()) {
            auto parsed = parseRFC3339(time_);
            if (parsed) {
                entry_.Time = *parsed;
            } else {
                ok = false;
            }
        }
        if (ok) {
            entries.push_back(std::move(entry_));
        } else {
            whole = false;
        }
    }

    Level level_ = Level::top;
    int skip_ = 0;  // depth inside a value that is passed over
    string_t key_;
    Entry entry_;
    std::string time_;
    WrongKeys entryWrong_;
    bool devicesWrong_ = false;  // of the devices array being read
    Device device_;
    WrongKeys deviceWrong_;
};

}  // namespace

std::string encodeEntries(const std::vector<Entry>& entries) {
    ordered_json list = ordered_json::array();
    for (const auto& entry : entries) list.push_back(encodeEntry(entry));
    return jsonText(list);
}

DecodedEntries decodeEntries(std::string_view text) {
    EntriesReader reader;
    // Text that is not one JSON array, all of it, holds no entries.
    if (!json::sax_parse(text.begin(), text.end(), &reader)) return {{}, false};
    // Entries that were read stay even when whole is false, so the caller gets a partial list
    // along with the flag.
    return {std::move(reader.entries), reader.whole};
}

}  // namespace qv::history
