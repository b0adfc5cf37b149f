/*
 * Turns one lookup result into the texts the extract page shows, searches and exports. Each
 * function picks among optional fields in a fixed priority. extractResultColumns gathers five of
 * them, so the search and the CSV export see the same texts.
 */
#include "export/extract_text.h"

#include "rows/text.h"

namespace qv::exports {
namespace {

bool blank(const std::optional<std::string>& value) { return !value || rows::trimSpace(*value).empty(); }

// A name or platform given for a result that is not detected is never shown.
std::string detection(bool detected, const std::optional<std::string>& what) {
    if (!detected) return "Not detected";
    return valueOr(what, "Detected");
}

}  // namespace

std::string extractMAC(const apiclient::Result& r) { return r.Input.empty() ? r.MAC : r.Input; }

std::string extractVendor(const apiclient::Result& r) {
    // The error is checked first, so an error result's vendor column carries the error message
    // itself.
    if (r.Error) return *r.Error;
    if (r.Organization) return *r.Organization;
    if (r.Registered) return "Private or unnamed vendor";
    const auto& local = r.LocalVendorDerivation;
    if (local.Detected && local.Organization) return "Unregistered (" + *local.Organization + " - possible)";
    return "Unregistered";
}

std::string extractDevice(const apiclient::Result& r) {
    const auto& d = r.Device;
    if (d.Category.empty()) return "Unknown";
    if (d.Confidence.empty()) return d.Category;
    // For example, category "Phone" with confidence "high" gives "Phone (high)".
    return d.Category + " (" + d.Confidence + ")";
}

std::string extractStatus(const apiclient::Result& r) {
    // Error is tested before validity, so an invalid result that also has an error reads "Error".
    if (r.Error) return "Error";
    if (!r.Valid) return "Invalid";
    return r.Registered ? "Registered" : "Unregistered";
}

std::string extractVirtualization(const apiclient::Result& r) {
    return detection(r.Virtualization.Detected, r.Virtualization.Platform);
}

std::string extractSpecialUse(const apiclient::Result& r) { return detection(r.SpecialUse.Detected, r.SpecialUse.Name); }

std::string valueOr(const std::optional<std::string>& value, std::string_view fallback) {
    // A present value is returned untrimmed; only the blank test trims.
    return blank(value) ? std::string(fallback) : *value;
}

std::string extractCountry(const apiclient::Result& r) { return valueOr(r.Country, "Unknown"); }

std::array<std::string, 5> extractResultColumns(const apiclient::Result& r) {
    return {extractMAC(r), extractVendor(r), extractCountry(r), extractDevice(r), extractStatus(r)};
}

bool extractResultMatchesQuery(std::string_view lowerQuery, const apiclient::Result& r) {
    for (const auto& column : extractResultColumns(r)) {
        if (rows::containsLowered(column, lowerQuery)) return true;
    }
    return false;
}

}  // namespace qv::exports
