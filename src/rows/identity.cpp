#include "rows/identity.h"

#include "rows/text.h"

namespace qv::rows {

std::string deviceHeadline(std::string_view hostname, std::string_view vendor, std::string_view ip) {
    if (const auto name = trimSpace(hostname); !name.empty()) return std::string(name);
    if (const auto v = trimSpace(vendor); !v.empty() && v != "unregistered" && !v.starts_with('(')) {
        return std::string(v);
    }
    return std::string(ip);
}

std::string namedHeadline(std::string_view given, std::string headline) {
    if (const auto name = trimSpace(given); !name.empty()) return std::string(name);
    return headline;
}

std::string canonicalMAC(std::string_view mac) {
    std::string out = lowerText(trimSpace(mac));
    std::erase_if(out, [](char c) { return c == ':' || c == '-' || c == '.'; });
    return out;
}

}  // namespace qv::rows
