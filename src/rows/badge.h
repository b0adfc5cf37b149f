#pragma once

#include <string>
#include <string_view>

#include "rows/row.h"

namespace qv::rows {

// How a badge is drawn belongs to the badge widget.
enum BadgeTone : int { badgeNeutral = 0, badgePositive = 1, badgeUncertain = 2 };

struct Badge {
    std::string text;
    BadgeTone tone = badgeNeutral;
    bool shown = false;

    bool operator==(const Badge&) const = default;
};

// The one signal of a device, tested in this order: not enriched (shows
// `unenrichedText` when that is not empty), vendor known, randomised,
// virtualised; otherwise no badge.
Badge signalBadgeFor(bool enriched, bool vendorKnown, bool randomized, bool virtualized,
                     std::string_view unenrichedText);

// A row's badge: "Not enriched" only while signed out, none while a lookup is pending.
Badge rowSignalBadge(const Row& row, bool signedIn);

// Whether the row is new since the last scan of its network: "New", or a
// quiet "New private address" for a randomised MAC; none for a known device.
Badge presenceBadge(const Row& row);

}  // namespace qv::rows
