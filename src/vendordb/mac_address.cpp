#include "vendordb/mac_address.h"

#include <array>

#include "base/text.h"
#include "vendordb/text_util.h"

namespace qv::vendordb {

namespace {

// Twelve hex digits, with `separator` after every `group` digits but the last.
std::optional<Mac> parseGrouped(std::string_view text, int group, char separator) {
    const std::size_t groups = 12 / group;
    if (text.size() != 12 + (separator ? groups - 1 : 0)) return std::nullopt;
    Mac mac = 0;
    std::size_t pos = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        if (g > 0 && separator && text[pos++] != separator) return std::nullopt;
        for (int i = 0; i < group; ++i) {
            const int v = hexValue(text[pos++]);
            if (v < 0) return std::nullopt;
            mac = (mac << 4) | static_cast<Mac>(v);
        }
    }
    return mac;
}

}  // namespace

std::optional<Mac> parseMac(std::string_view text) {
    text = trimSpace(text);
    switch (text.size()) {
        case 12: return parseGrouped(text, 12, 0);
        case 14: return parseGrouped(text, 4, '.');
        case 17: return parseGrouped(text, 2, text[2] == '-' ? '-' : ':');
        default: return std::nullopt;
    }
}

std::string formatNibbles(Mac mac, int nibbles) {
    static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                     '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string out;
    out.reserve(static_cast<std::size_t>(nibbles + nibbles / 2));
    for (int i = 0; i < nibbles; ++i) {
        if (i > 0 && i % 2 == 0) out += ':';
        out += kDigits[(mac >> (44 - 4 * i)) & 0xF];
    }
    return out;
}

std::string formatMac(Mac mac) { return formatNibbles(mac, 12); }

}  // namespace qv::vendordb
