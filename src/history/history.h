#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/rfc3339.h"
#include "settings/preferences.h"

namespace qv::history {

inline constexpr std::size_t maxEntries = 20;
inline constexpr std::string_view historyKey = "quorvalan.scanHistory";

// One saved result row; each field is a copy of the row field of that name.
struct Device {
    std::string IP;
    std::string MAC;
    std::string Hostname;
    bool Enriched = false;
    std::string Organization;
    std::string PossibleOrganization;
    std::string DeviceLabel;
    std::string Notes;
    bool Randomized = false;
    bool VendorKnown = false;
    bool Virtualized = false;
    std::string Explanation;

    bool operator==(const Device&) const = default;
};

// One saved scan.
struct Entry {
    Timestamp Time;
    std::string Subnet;   // CIDR notation
    std::string Network;  // Wi-Fi name; may be empty
    bool Stopped = false;
    std::vector<Device> Devices;  // in table order

    bool operator==(const Entry&) const = default;
};

// The most recent scans, newest first, as one JSON text in the preferences.
// Thread-safe; Add never loses an entry that another Add saves at the same time.
class Store {
public:
    explicit Store(std::shared_ptr<settings::Preferences> prefs);

    // Newest first; a damaged stored value reads as no history and stays as it is.
    std::vector<Entry> All() const;
    // Saves `entry` as the newest and keeps the newest maxEntries.
    std::expected<void, Error> Add(const Entry& entry);
    std::expected<void, Error> Clear();

private:
    std::shared_ptr<settings::Preferences> prefs_;
};

}  // namespace qv::history
