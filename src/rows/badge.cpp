/*
 * Picks the text, tone and visibility of a row's two badges: a signal badge from the enrichment
 * flags and a presence badge from the row's PresenceMark.
 */
#include "rows/badge.h"

namespace qv::rows {

Badge signalBadgeFor(bool enriched, bool vendorKnown, bool randomized, bool virtualized,
                     std::string_view unenrichedText) {
    // Before enrichment the caller's text decides. An empty text, as while signed in with a lookup
    // pending, hides the badge.
    if (!enriched) return {std::string(unenrichedText), badgeNeutral, !unenrichedText.empty()};
    if (vendorKnown) return {"Registered", badgePositive, true};
    if (randomized) return {"Randomized \u00B7 possible", badgeUncertain, true};
    if (virtualized) return {"Virtualized", badgeNeutral, true};
    // An enriched row with none of the three flags gets the default Badge, which is not shown.
    return {};
}

Badge rowSignalBadge(const Row& row, bool signedIn) {
    return signalBadgeFor(row.Enriched, row.VendorKnown, row.Randomized, row.Virtualized,
                          signedIn ? "" : "Not enriched");
}

Badge presenceBadge(const Row& row) {
    switch (row.Presence) {
        case PresenceMark::New: return {"New", badgeUncertain, true};
        // A phone's fresh private address is no stranger: no alarm colour.
        case PresenceMark::NewPrivate: return {"New private address", badgeNeutral, true};
        case PresenceMark::Known: break;
    }
    // Known, or any value outside the enum, yields the hidden default badge.
    return {};
}

}  // namespace qv::rows
