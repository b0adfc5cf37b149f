#pragma once

#include <chrono>
#include <string>
#include <string_view>

// The texts of the scan's one-line status.
namespace qv::ui {

// The longest status, in UTF-8 bytes, that the line shows whole.
inline constexpr std::size_t statusSummaryMaxLen = 46;

struct StatusSummary {
    std::string summary;  // what the line shows
    std::string full;     // the tooltip's text; empty when the summary is whole
};

// A status of at most statusSummaryMaxLen bytes stays whole. A longer one is
// cut before its first ": " when that starts at byte 1 to 46, else after 45
// bytes (never inside a character), and ends in "…"; the tooltip holds it all.
StatusSummary summarizeStatus(std::string_view text);

// A scan's duration rounded to 100 ms: "800ms", "4.3s", "12s", "1m2.5s",
// "1m0s", "0s".
std::string formatScanDuration(std::chrono::nanoseconds duration);

}  // namespace qv::ui
