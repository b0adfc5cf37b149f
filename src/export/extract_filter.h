#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/result.h"
#include "rows/badge.h"

// Which extract results the extract page shows: a search over the shown
// column texts and one of six filters.
namespace qv::exports {

enum ExtractFilter : int {
    extractAll = 0,
    extractRandomized = 1,
    extractRegisteredReal = 2,
    extractUnregistered = 3,
    extractVirtualized = 4,
    extractErrors = 5,
};

// The filter's option texts, indexed by ExtractFilter.
inline constexpr std::array<std::string_view, 6> extractFilterLabels = {
    "All results",         "Randomized MACs",  "Registered, non-randomized",
    "Unregistered vendor", "Virtualized / VM", "Errors / invalid",
};

// Any number outside ExtractFilter keeps every result.
bool resultMatchesFilter(const apiclient::Result& r, int filter);

// The indexes of the results that pass the search text (trimmed and
// lower-cased here) and the filter, in list order.
std::vector<std::size_t> visibleResults(const std::vector<apiclient::Result>& results, std::string_view searchText,
                                        int filter);

// The status text with its tone: "Error" and "Invalid" uncertain,
// "Registered" positive, "Unregistered" neutral.
rows::Badge extractStatusBadge(const apiclient::Result& r);

// The registry's source, or "Unknown".
std::string extractRegistry(const apiclient::Result& r);

}  // namespace qv::exports
