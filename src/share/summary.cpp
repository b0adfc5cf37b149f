/*
 * Counts a scan's rows into found, unknown and randomized totals and builds two links from only
 * those numbers: the website's scan page, and a post-intent link whose text and url parameters are
 * escaped by queryEscape.
 */
#include "share/summary.h"

#include <fmt/format.h>

#include "product/service_addresses.h"

namespace qv::share {
namespace {

constexpr std::string_view kPostIntentURL = "https://x.com/intent/tweet";

}  // namespace

Counts countRows(const rows::RowList& rows) {
    Counts c;
    for (const auto& row : rows) {
        ++c.Found;
        if (!row->VendorKnown) ++c.Unknown;
        if (row->Randomized) ++c.Randomized;
    }
    return c;
}

std::string shareLink(const Counts& counts) {
    return fmt::format("{}/scan?found={}&randomized={}&unknown={}", product::kWebsiteURL, counts.Found,
                       counts.Randomized, counts.Unknown);
}

std::string postLink(const Counts& counts) {
    const auto text = fmt::format(
        "{} devices found on my network: {} unrecognized, {} using randomized MACs. See what's on yours:", counts.Found,
        counts.Unknown, counts.Randomized);
    // The share link is escaped whole, so its ?, & and = become %3F, %26 and %3D and stay inside
    // the url value.
    return fmt::format("{}?text={}&url={}", kPostIntentURL, queryEscape(text), queryEscape(shareLink(counts)));
}

std::string queryEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (const unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            // Bytes are unsigned, so UTF-8 text is escaped byte by byte, e.g. 0xC3 becomes %C3.
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

}  // namespace qv::share
