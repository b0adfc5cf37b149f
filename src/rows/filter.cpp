/*
 * Decides which rows the results table shows. visibleRows trims and lower-cases the search text
 * once, then keeps each row that passes rowMatchesFilter and, for a non-empty query,
 * rowMatchesQuery. Option labels map to DeviceFilter by position, in both directions.
 */
#include "rows/filter.h"

#include "rows/text.h"

namespace qv::rows {

bool rowMatchesQuery(const Row& row, std::string_view lowerQuery) {
    // Only stored fields are searched, so text that appears only in a display cell such as
    // vendorCell's "sign in for vendor info" never matches.
    for (const std::string* field : {&row.IP, &row.Hostname, &row.MAC, &row.Organization, &row.PossibleOrganization,
                                     &row.DeviceLabel, &row.Notes, &row.LocalHint, &row.GivenName,
                                     &row.GivenNote}) {
        if (containsLowered(*field, lowerQuery)) return true;
    }
    return false;
}

bool rowMatchesFilter(const Row& row, DeviceFilter filter) {
    switch (filter) {
        case filterRandomized: return row.Randomized;
        // Real and Unregistered split the enriched, non-randomized rows by VendorKnown; a
        // randomized row falls only under Randomized.
        case filterReal: return row.Enriched && !row.Randomized && row.VendorKnown;
        case filterUnregistered: return row.Enriched && !row.Randomized && !row.VendorKnown;
        case filterVirtualized: return row.Virtualized;
        // An unenriched row belongs to Other only, since the Real and Unregistered tests both
        // require Enriched.
        case filterOther: return !row.Enriched;
        // Both New and NewPrivate count as new.
        case filterNew: return row.Presence != PresenceMark::Known;
        case filterAll: break;
    }
    return true;
}

std::vector<Row*> visibleRows(const RowList& rows, std::string_view searchText, DeviceFilter filter) {
    const std::string query = lowerText(trimSpace(searchText));
    std::vector<Row*> out;
    out.reserve(rows.size());
    // With no query and filterAll, every row is kept without testing it.
    const bool everyRow = query.empty() && filter == filterAll;
    for (const auto& row : rows) {
        if (everyRow || (rowMatchesFilter(*row, filter) && (query.empty() || rowMatchesQuery(*row, query)))) {
            out.push_back(row.get());
        }
    }
    return out;
}

DeviceFilter filterFromLabel(std::span<const std::string_view> labels, std::string_view selected) {
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // The label's position is cast to the filter, so labels must be in DeviceFilter order, as
        // deviceFilterLabels is.
        if (labels[i] == selected) return static_cast<DeviceFilter>(i);
    }
    return filterAll;
}

std::string filterNote(DeviceFilter filter) {
    // Negative values, filterAll and anything past the last label give an empty note.
    if (filter <= filterAll || filter >= static_cast<int>(deviceFilterLabels.size())) return {};
    return std::string(deviceFilterLabels[static_cast<std::size_t>(filter)]);
}

}  // namespace qv::rows
