#include "discover/hint_choice.h"

#include "base/text.h"

namespace qv::discover {

std::string extractTXTField(std::string_view info, std::string_view key) {
    std::size_t start = 0;
    for (;;) {
        const auto bar = info.find('|', start);
        const auto piece = info.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (piece.starts_with(key)) return std::string(piece.substr(key.size()));
        if (bar == std::string_view::npos) return "";
        start = bar + 1;
    }
}

std::string bestMDNSHint(const MDNSHint& hint) {
    for (const std::string_view key : {"model=", "fn=", "am=", "md="}) {
        if (auto value = extractTXTField(hint.Info, key); !value.empty()) return value;
    }
    std::string_view type = hint.ServiceType;
    if (type.starts_with('_')) type.remove_prefix(1);
    return std::string(type);
}

std::string bestSSDPHint(const SSDPHint& hint) {
    if (hint.Server.empty()) return "";
    std::string_view server = hint.Server;
    const auto comma = server.rfind(',');
    const auto last = trimSpace(comma == std::string_view::npos ? server : server.substr(comma + 1));
    if (last.empty() || equalsIgnoringCase(last, "Unspecified")) return "";
    return std::string(last);
}

}  // namespace qv::discover
