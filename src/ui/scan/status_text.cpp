/*
 * Shortens a status line to fit the one-line display and formats a scan's duration for it.
 * summarizeStatus keeps short texts whole; otherwise it cuts at the first ": " or at a UTF-8
 * boundary, adds an ellipsis, and keeps the full text for the tooltip. formatScanDuration rounds
 * to tenths of a second and picks a unit.
 */
#include "ui/scan/status_text.h"

#include <fmt/format.h>

namespace qv::ui {
namespace {

constexpr std::string_view kEllipsis = "…";

// The largest length <= `limit` that does not split a UTF-8 sequence.
std::size_t characterBoundary(std::string_view text, std::size_t limit) {
    std::size_t end = std::min(limit, text.size());
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

}  // namespace

StatusSummary summarizeStatus(std::string_view text) {
    if (text.size() <= statusSummaryMaxLen) return {std::string(text), {}};
    const std::size_t colon = text.find(": ");
    // Only a ": " starting at byte 1 to 46 is used; one at byte 0 would leave an empty summary. A
    // 60-byte text with ": " at byte 10 shows its first 10 bytes plus "…". Without such a colon it
    // keeps at most 45 bytes, so the ellipsis still fits.
    const std::size_t cut = (colon != std::string_view::npos && colon >= 1 && colon <= statusSummaryMaxLen)
                                ? colon
                                : characterBoundary(text, statusSummaryMaxLen - 1);
    return {std::string(text.substr(0, cut)) + std::string(kEllipsis), std::string(text)};
}

std::string formatScanDuration(std::chrono::nanoseconds duration) {
    using namespace std::chrono;
    // Halves away from zero, in tenths of a second.
    const long long ns = duration.count();
    // 849,999,999 ns rounds to 8 tenths; 49,999,999 ns rounds to 0.
    const long long tenths = (ns >= 0 ? ns + 50'000'000 : ns - 50'000'000) / 100'000'000;
    if (tenths == 0) return "0s";
    // Below one second the text is whole milliseconds, for example 8 tenths gives "800ms".
    if (tenths < 10) return fmt::format("{}ms", tenths * 100);
    const long long minutes = tenths / 600;
    const long long restTenths = tenths % 600;
    const std::string seconds = restTenths % 10 == 0 ? fmt::format("{}s", restTenths / 10)
                                                     : fmt::format("{}.{}s", restTenths / 10, restTenths % 10);
    // 625 tenths gives 1 minute and 25 tenths, so "1m2.5s"; 600 gives "1m0s".
    return minutes > 0 ? fmt::format("{}m{}", minutes, seconds) : seconds;
}

}  // namespace qv::ui
