#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rows/row.h"

// Which rows the results table shows: a search over stored fields and a filter.
namespace qv::rows {

enum DeviceFilter : int {
    filterAll = 0,
    filterRandomized = 1,
    filterReal = 2,
    filterUnregistered = 3,
    filterVirtualized = 4,
    filterOther = 5,
    filterNew = 6,  // new since the last scan of this network, private addresses included
};

// The filter's option texts, indexed by DeviceFilter.
inline constexpr std::array<std::string_view, 7> deviceFilterLabels = {
    "All devices",         "Randomized MACs",  "Registered, non-randomized", "Unregistered vendor",
    "Virtualized / VM",    "Not yet enriched", "New devices",
};

// True when `lowerQuery` occurs in the lower-case form of the row's IP,
// Hostname, MAC, Organization, PossibleOrganization, DeviceLabel, Notes,
// LocalHint, GivenName or GivenNote. Display texts and Explanation are not
// searched.
bool rowMatchesQuery(const Row& row, std::string_view lowerQuery);
// Any value outside DeviceFilter keeps every row.
bool rowMatchesFilter(const Row& row, DeviceFilter filter);

// The rows that pass the search text (trimmed, lower-cased here) and the
// filter, in list order; every row when neither restricts.
std::vector<Row*> visibleRows(const RowList& rows, std::string_view searchText, DeviceFilter filter);

// The index of the first option text equal to `selected`; filterAll when none is.
DeviceFilter filterFromLabel(std::span<const std::string_view> labels, std::string_view selected);
// The option text of `filter` for export headers; empty for filterAll.
std::string filterNote(DeviceFilter filter);

}  // namespace qv::rows
