#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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
    std::string LocalHint;  // what the device announced, or how it answered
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
    // The MAC of the default gateway on the scanned interface, when known;
    // tells two networks with the same subnet apart.
    std::string GatewayMAC;
    bool Stopped = false;
    std::vector<Device> Devices;  // in table order

    bool operator==(const Entry&) const = default;
};

// The most recent scans, newest first, as one JSON text in the preferences.
// Thread-safe within one process: Add never loses an entry that another Add
// saves at the same time. A second process over the same preferences would
// write back its own copy and undo this one's changes, which is why the
// window runs once per user session.
class Store {
public:
    // Receives one complete diagnostic line.
    using LogWriter = std::function<void(std::string_view line)>;
    // Given the stored entries, newest first, picks the one a new entry
    // replaces instead of being added beside it, or none.
    using Replaces = std::function<std::optional<std::size_t>(std::span<const Entry> storedNewestFirst)>;

    // `log` gets the line that says where a damaged stored history was kept;
    // standard error unless given.
    explicit Store(std::shared_ptr<settings::Preferences> prefs, LogWriter log = {});

    // Newest first: the stored entries that decode. A damaged entry is
    // skipped, and the stored text stays as it is.
    std::vector<Entry> All() const;
    // Saves `entry` as the newest (in place of the stored entry `replaces`
    // picks, if any) and keeps the newest maxEntries of it and
    // the entries that decode. When the stored text did not decode whole (or
    // the stored value is not a text at all), it is first kept aside beside the preference file (see damaged_copy.h) and
    // the copy's path is logged. On error (the copy or the save failed)
    // nothing has changed and the message begins "history: the scan was not
    // saved: ".
    std::expected<void, Error> Add(const Entry& entry, const Replaces& replaces = {});
    // Removes every entry. A stored text that did not decode whole is first
    // kept aside and logged as by Add. On error (the copy or the removal
    // failed) nothing has changed and the message begins "history: the scan
    // history was not cleared: ".
    std::expected<void, Error> Clear();

    // Add and Clear queued on the preference store's writer, behind every
    // change queued before them; `done` gets the outcome on that thread.
    void AddInBackground(Entry entry, settings::WriteQueue::Done done, Replaces replaces = {});
    void ClearInBackground(settings::WriteQueue::Done done);

private:
    // Keeps `current` aside and logs where, unless it decoded `whole`.
    std::expected<void, Error> keepIfDamaged(std::string_view current, bool whole) const;
    // Keeps a stored value that is not a text aside, as damaged text.
    std::expected<void, Error> keepIfNotText() const;

    std::shared_ptr<settings::Preferences> prefs_;
    LogWriter log_;
};

}  // namespace qv::history
