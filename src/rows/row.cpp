/*
 * Builds and reads the results table's rows. newRow copies discovery's fields, applyEnrichment and
 * applyLocalEnrichment overwrite the lookup-derived fields, and the cell and headline functions
 * turn a row into display text. Those functions read Enriched to tell a pending row (empty text)
 * from an enriched one with nothing to say ("-"). Identity texts go through rows/identity, so the
 * headline and subtitle agree on which name heads a row.
 */
#include "rows/row.h"

#include "devicekind/classify.h"
#include "rows/identity.h"
#include "rows/text.h"

namespace qv::rows {
namespace {

constexpr std::string_view kDot = " \u00B7 ";

// This is an exact comparison: a hint that merely contains "This device" is not the scanning
// computer.
bool isThisDevice(const Row& row) { return row.LocalHint == kThisDeviceHint; }

std::string signalText(const apiclient::Result& result) {
    // Virtualisation takes precedence over special use, and either needs both its detected flag
    // and a name.
    if (result.Virtualization.Detected && result.Virtualization.Platform) {
        return "virtualized: " + *result.Virtualization.Platform;
    }
    if (result.SpecialUse.Detected && result.SpecialUse.Name) return *result.SpecialUse.Name;
    return {};
}

}  // namespace

Row newRow(const discover::Device& device) {
    Row row;
    row.IP = device.IP;
    row.MAC = device.MAC;
    row.Hostname = device.Hostname;
    row.LocalHint = device.LocalHint;
    return row;
}

void applyEnrichment(Row& row, const apiclient::Result& result) {
    row.Enriched = true;
    // This flag is cleared so that a service answer merged over a local one no longer shows "on
    // this computer"; applyLocalEnrichment sets it again afterwards.
    row.AnsweredLocally = false;
    const auto& randomization = result.Randomization.Confidence;
    // Only "possible" and "likely" count; any other confidence text, including an empty one,
    // leaves Randomized false.
    row.Randomized = randomization == "possible" || randomization == "likely";
    row.VendorKnown = result.Registered && result.Organization.has_value();
    row.Virtualized = result.Virtualization.Detected;
    row.Explanation = result.Explanation;
    // This is cleared on every merge, so a guessed vendor from an earlier result does not survive
    // a later result that is registered.
    row.PossibleOrganization.clear();

    if (result.Organization) {
        row.Organization = *result.Organization;
    } else if (result.Registered) {
        row.Organization = "(private/unnamed vendor)";
    } else {
        row.Organization = "unregistered";
        const auto& local = result.LocalVendorDerivation;
        if (local.Detected && local.Organization) row.PossibleOrganization = *local.Organization;
    }

    const auto& category = result.Device.Category;
    // An empty or "unknown" category leaves DeviceLabel as it was. Otherwise category "printer"
    // with confidence "high" gives "printer (high)".
    if (!category.empty() && category != "unknown") {
        row.DeviceLabel = category + " (" + result.Device.Confidence + ")";
    }

    auto signal = signalText(result);
    // For the scanning computer the notes keep "This device" first, joined to any signal by a
    // middle dot, e.g. "This device · virtualized: X".
    if (isThisDevice(row)) {
        row.Notes = signal.empty() ? std::string(kThisDeviceHint) : std::string(kThisDeviceHint) + std::string(kDot) + signal;
    } else {
        row.Notes = std::move(signal);
    }
}

void applyLocalEnrichment(Row& row, const apiclient::Result& result) {
    applyEnrichment(row, result);
    row.AnsweredLocally = true;
}

std::string answerSourceNote(const Row& row) { return row.AnsweredLocally ? "on this computer" : ""; }

devicekind::Kind iconKind(const Row& row) { return devicekind::FromLabel(row.DeviceLabel, row.Hostname, row.LocalHint); }

std::string unnamedHeadline(const Row& row) {
    // A new private address names no vendor, so the vendor is passed as empty and the headline
    // falls back to the host name, announced name or IP.
    const std::string_view vendor = row.Presence == PresenceMark::NewPrivate ? std::string_view() : row.Organization;
    return deviceHeadline(row.Hostname, row.LocalHint, vendor, row.IP);
}

std::string rowHeadline(const Row& row) { return namedHeadline(row.GivenName, unnamedHeadline(row)); }

std::string identitySubtitle(const Row& row) {
    const std::string_view announced = announcedName(row.LocalHint);
    // When the announced name is not what heads the row (because a given name or host name does),
    // the full deviceCell is shown so the announced name stays visible.
    if (announced.empty() || rowHeadline(row) != announced) return deviceCell(row);
    // Otherwise the hint would only repeat the headline, so just the label is shown, or "-" for an
    // enriched row without one.
    if (row.Enriched && !row.DeviceLabel.empty()) return row.DeviceLabel;
    return row.Enriched ? "-" : "";
}

const std::string& nameCell(const Row& row) { return row.Hostname; }

std::string vendorCell(const Row& row, bool signedIn) {
    // While signed in, an unenriched row is awaiting its lookup, and the text says so.
    if (!row.Enriched) return signedIn ? "looking up\u2026" : "sign in for vendor info";
    if (row.Organization == "unregistered" && !row.PossibleOrganization.empty()) {
        return "unregistered (" + row.PossibleOrganization + " - possible)";
    }
    return row.Organization;
}

std::string deviceCell(const Row& row) {
    // The scanning computer's hint already appears in Notes, so it is not repeated here.
    const std::string_view hint = isThisDevice(row) ? std::string_view() : std::string_view(row.LocalHint);
    if (row.Enriched && !row.DeviceLabel.empty()) {
        return hint.empty() ? row.DeviceLabel : row.DeviceLabel + std::string(kDot) + std::string(hint);
    }
    if (!hint.empty()) return std::string(hint);
    return row.Enriched ? "-" : "";
}

std::string notesCell(const Row& row) {
    if (!row.Enriched) return {};
    return row.Notes.empty() ? "-" : row.Notes;
}

}  // namespace qv::rows
