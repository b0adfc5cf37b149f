/*
 * Writes overview rows and extract results as JSON arrays with one ordered object per item, so
 * keys keep the order they are added in. Optional texts are left out when empty. Each writer
 * builds the whole array in memory, and writeArray serialises it with two-space indentation and
 * writes it in one call.
 */
#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "export/extract_text.h"
#include "export/writers.h"

namespace qv::exports {
namespace {

using nlohmann::ordered_json;

void putText(ordered_json& object, const char* key, const std::string& value) {
    // An empty value omits the key, so readers must treat a missing key as empty.
    if (!value.empty()) object[key] = value;
}

std::optional<Error> writeArray(std::ostream& out, const ordered_json& array) {
    // The trailing line feed makes the file end in one, as every export line does.
    const std::string text = jsonText(array, 2) + "\n";
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) return Error("export: writing JSON failed");
    return std::nullopt;
}

}  // namespace

std::optional<Error> writeJSON(std::ostream& out, const std::vector<rows::Row*>& rowList) {
    ordered_json array = ordered_json::array();
    for (const rows::Row* row : rowList) {
        ordered_json o = ordered_json::object();
        o["ip"] = row->IP;
        putText(o, "hostname", row->Hostname);
        o["mac"] = row->MAC;
        // Written even when false, unlike randomized and virtualized, which appear only when true.
        o["enriched"] = row->Enriched;
        putText(o, "organization", row->Organization);
        putText(o, "possible_organization", row->PossibleOrganization);
        putText(o, "device_label", row->DeviceLabel);
        putText(o, "notes", row->Notes);
        putText(o, "local_hint", row->LocalHint);
        if (row->Randomized) o["randomized"] = true;
        if (row->Virtualized) o["virtualized"] = true;
        // Added last, and only when given, so that files without names read as before.
        putText(o, "name", row->GivenName);
        array.push_back(std::move(o));
    }
    return writeArray(out, array);
}

std::optional<Error> writeExtractJSON(std::ostream& out, const std::vector<apiclient::Result>& results) {
    ordered_json array = ordered_json::array();
    for (const auto& r : results) {
        ordered_json o = ordered_json::object();
        o["mac"] = extractMAC(r);
        putText(o, "vendor", extractVendor(r));
        // The empty fallback lets putText drop a missing or blank country.
        putText(o, "country", valueOr(r.Country, ""));
        putText(o, "device", extractDevice(r));
        o["status"] = extractStatus(r);
        putText(o, "randomization", r.Randomization.Confidence);
        putText(o, "virtualization", extractVirtualization(r));
        putText(o, "special_use", extractSpecialUse(r));
        array.push_back(std::move(o));
    }
    return writeArray(out, array);
}

}  // namespace qv::exports
