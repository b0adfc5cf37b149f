#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apiclient/result.h"
#include "devicekind/kind.h"
#include "discover/device.h"

// One device of the current scan: what discovery found plus what the lookup
// service said. Rows are made, changed and read on the interface thread only.
namespace qv::rows {

// How a device stands against the earlier scans of its network.
enum class PresenceMark {
    Known,       // seen before, or nothing to compare with
    New,         // a MAC no earlier scan of this network has seen
    NewPrivate,  // a randomised MAC not seen before: a known device's new private address, most likely
};

struct Row {
    std::string IP;
    std::string MAC;
    std::string Hostname;
    std::string LocalHint;  // exactly "This device" for the scanning computer
    bool Enriched = false;
    std::string Organization;          // the vendor, "(private/unnamed vendor)" or "unregistered"
    std::string PossibleOrganization;  // a guessed vendor of an unregistered address
    std::string DeviceLabel;           // "category (confidence)"
    std::string Notes;                 // virtualisation, special use, "This device"
    bool Randomized = false;
    bool VendorKnown = false;
    bool Virtualized = false;
    std::string Explanation;
    // The answer came from the registry on this computer, not the service.
    bool AnsweredLocally = false;
    // The name and note the user gave this MAC; they follow the device across scans.
    std::string GivenName;
    std::string GivenNote;
    PresenceMark Presence = PresenceMark::Known;
};

// The rows of a scan in the order reported. Each row keeps its address, so
// views (the visible list, menus, dialogs) can refer to it and see enrichment.
using RowList = std::vector<std::unique_ptr<Row>>;

inline constexpr std::string_view kThisDeviceHint = discover::kThisDeviceHint;

// A new, unenriched row of a discovered device.
Row newRow(const discover::Device& device);

// Merges a lookup result; a later result is merged over an earlier one.
void applyEnrichment(Row& row, const apiclient::Result& result);

// Merges an answer of the registry on this computer (see apiclient::fromLocal).
void applyLocalEnrichment(Row& row, const apiclient::Result& result);

// Where the vendor text came from, for a quiet note beside it: "on this
// computer" for a local answer, otherwise empty.
std::string answerSourceNote(const Row& row);

// The kind that picks the row's icon.
devicekind::Kind iconKind(const Row& row);

// The row's identity without the name the user gave it: deviceHeadline, which
// for a new private address leaves the vendor out (such an address names none).
std::string unnamedHeadline(const Row& row);
// The row's identity: the name the user gave it; else unnamedHeadline.
std::string rowHeadline(const Row& row);
// The line under rowHeadline: deviceCell, without the announced name when
// that already heads the row.
std::string identitySubtitle(const Row& row);

// The texts the results table shows.
const std::string& nameCell(const Row& row);
std::string vendorCell(const Row& row, bool signedIn);
std::string deviceCell(const Row& row);
std::string notesCell(const Row& row);

}  // namespace qv::rows
