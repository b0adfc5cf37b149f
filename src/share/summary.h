#pragma once

#include <string>
#include <string_view>

#include "rows/row.h"

// The share summary: three aggregate counts of a scan and the links that
// carry them. No device identifier, name or address goes into a link.
namespace qv::share {

struct Counts {
    long long Found = 0;       // every row
    long long Unknown = 0;     // rows whose vendor is not known, pending ones included
    long long Randomized = 0;  // rows with a randomised address
};

inline constexpr std::string_view kFoundCaption = "Devices found";
inline constexpr std::string_view kUnknownCaption = "Unrecognized";
inline constexpr std::string_view kRandomizedCaption = "Randomized";

// Over all rows of the scan, whatever the search and filter.
Counts countRows(const rows::RowList& rows);

// The website's "/scan" page with "?found=…&randomized=…&unknown=…".
std::string shareLink(const Counts& counts);
// X's post-intent page with the summary sentence as "text" and the share link as "url".
std::string postLink(const Counts& counts);

// A query value: letters, digits and "-_.~" as they are, a space as "+",
// every other byte as %XX.
std::string queryEscape(std::string_view text);

}  // namespace qv::share
