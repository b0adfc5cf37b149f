#include "vendordb/text_util.h"

namespace qv::vendordb {

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string lowerWords(std::string_view text, char separator) {
    std::string out;
    out.reserve(text.size());
    bool inWord = false;
    for (const char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        if (upper || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (!inWord && !out.empty()) out += separator;
            out += upper ? static_cast<char>(c - 'A' + 'a') : c;
            inWord = true;
        } else {
            inWord = false;
        }
    }
    return out;
}

}  // namespace qv::vendordb
