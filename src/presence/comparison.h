#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/rfc3339.h"
#include "history/history.h"

namespace qv::presence {

// What changed since the earlier scans of the same network. MACs are in
// macKey form; devices without a MAC are compared by nothing (never new,
// never missing).
struct Comparison {
    // No earlier scan of this network: this one sets the baseline and marks
    // nothing.
    bool FirstScan = true;
    // The time of the newest earlier scan of this network.
    std::optional<Timestamp> Since;
    // MACs that no earlier scan of this network has seen, randomised ones
    // apart.
    std::set<std::string> New;
    // Randomised MACs not seen before: a device's new private address, not a
    // stranger.
    std::set<std::string> NewPrivate;
    // Devices of the newest earlier scan of this network that this scan did
    // not find, in that scan's order. Empty when this scan was stopped: it
    // did not sweep every address.
    std::vector<history::Device> Missing;
    // Every MAC seen by an earlier scan of this network: the time of the
    // newest such scan ("Not seen since …").
    std::map<std::string, Timestamp> LastSeen;
};

// Compares `current` with the saved scans `earlierNewestFirst` (as the
// history store lists them, without `current` itself); scans of other
// networks are passed over.
Comparison compare(const history::Entry& current, std::span<const history::Entry> earlierNewestFirst);

// The place in `earlierNewestFirst` of the newest earlier scan of `current`'s
// network when it was complete and found exactly the MACs `current` found:
// a repeat that can refresh that scan instead of taking a place of its own.
std::optional<std::size_t> unchangedScan(const history::Entry& current,
                                         std::span<const history::Entry> earlierNewestFirst);

}  // namespace qv::presence
