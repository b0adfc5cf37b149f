/*
 * Selects which lookup results the extract page lists, and gives the status badge and registry
 * texts. resultMatchesFilter classifies a result by its randomization confidence and its error,
 * valid and registered fields. visibleResults applies that filter first. Then, for a non-empty
 * query, it applies the text search over the five shown columns and returns indexes into the
 * original list.
 */
#include "export/extract_filter.h"

#include "export/extract_text.h"
#include "rows/text.h"

namespace qv::exports {

bool resultMatchesFilter(const apiclient::Result& r, int filter) {
    const std::string& confidence = r.Randomization.Confidence;
    // Only "possible" and "likely" count as randomized; any other confidence text, including an
    // empty one, reads as not randomized.
    const bool randomized = confidence == "possible" || confidence == "likely";
    const bool clean = !r.Error && r.Valid;
    switch (filter) {
    case extractRandomized: return randomized;
    case extractRegisteredReal: return clean && !randomized && r.Registered;
    case extractUnregistered: return clean && !r.Registered;
    case extractVirtualized: return r.Virtualization.Detected;
    case extractErrors: return r.Error || !r.Valid;
    default: return true;
    }
}

std::vector<std::size_t> visibleResults(const std::vector<apiclient::Result>& results, std::string_view searchText,
                                        int filter) {
    const std::string query = rows::lowerText(rows::trimSpace(searchText));
    std::vector<std::size_t> visible;
    visible.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!resultMatchesFilter(results[i], filter)) continue;
        // A query of only white space trims to empty, so every result the filter passes is kept.
        if (!query.empty() && !extractResultMatchesQuery(query, results[i])) continue;
        visible.push_back(i);
    }
    return visible;
}

rows::Badge extractStatusBadge(const apiclient::Result& r) {
    std::string status = extractStatus(r);
    const rows::BadgeTone tone = status == "Registered"     ? rows::badgePositive
                                 : status == "Unregistered" ? rows::badgeNeutral
                                                            : rows::badgeUncertain;
    return {std::move(status), tone, true};
}

std::string extractRegistry(const apiclient::Result& r) {
    if (!r.Registry) return "Unknown";
    return valueOr(r.Registry->Source, "Unknown");
}

}  // namespace qv::exports
