/*
 * Picks a short, readable hint from an mDNS or SSDP answer and caps it at kMaxHintBytes. The cut
 * always falls on a UTF-8 character boundary. mDNS TXT values are found by prefix in the
 * "|"-joined Info string.
 */
#include "discover/hint_choice.h"

#include <algorithm>

#include "base/text.h"
#include "base/utf8.h"

namespace qv::discover {

namespace {

// A hint fits a table cell: a longer text (a flood's 8 KB header, say) is cut
// at a character boundary and ends with "…".
std::string bounded(std::string_view text) {
    if (text.size() <= kMaxHintBytes) return std::string(text);
    std::size_t end = 0;
    while (end < text.size()) {
        // Each step advances by the decoded character's length, and by at least one byte so
        // malformed bytes still move forward. The loop stops when the next character would pass
        // kMaxHintBytes - 3, which leaves room for the three-byte "…". With 128 that keeps at most
        // 125 bytes.
        const auto length = std::max<std::size_t>(utf8::decode(text, end).length, 1);
        if (end + length > kMaxHintBytes - 3) break;
        end += length;
    }
    return std::string(text.substr(0, end)) + "\u2026";
}

}  // namespace

std::string extractTXTField(std::string_view info, std::string_view key) {
    std::size_t start = 0;
    for (;;) {
        const auto bar = info.find('|', start);
        const auto piece = info.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        // The key is matched as a prefix of a whole piece. For Info "txtvers=1|ty=Laser 5" and key
        // "ty=", the result is "Laser 5". When no piece matches, the result is empty.
        if (piece.starts_with(key)) return std::string(piece.substr(key.size()));
        if (bar == std::string_view::npos) return "";
        start = bar + 1;
    }
}

std::string bestMDNSHint(const MDNSHint& hint) {
    for (const std::string_view key : {"model=", "ty=", "fn=", "am=", "md="}) {
        // An empty value counts as absent, so the next key in the list is tried.
        if (auto value = extractTXTField(hint.Info, key); !value.empty()) return bounded(value);
    }
    std::string_view type = hint.ServiceType;
    if (type.starts_with('_')) type.remove_prefix(1);
    return bounded(type);
}

std::string bestSSDPHint(const SSDPHint& hint) {
    if (hint.Server.empty()) return "";
    std::string_view server = hint.Server;
    const auto comma = server.rfind(',');
    // "Linux/5.4, UPnP/1.0, MediaServer/2" gives "MediaServer/2". A header without a comma is used
    // whole.
    const auto last = trimSpace(comma == std::string_view::npos ? server : server.substr(comma + 1));
    if (last.empty() || equalsIgnoringCase(last, "Unspecified")) return "";
    return bounded(last);
}

}  // namespace qv::discover
