#include "base/quote.h"

#include <fmt/core.h>

#include "base/utf8.h"

namespace qv {

namespace {

// Code points shown escaped although they are valid: C1 controls and the
// Unicode line and paragraph separators, which would break a line of text.
bool needsUnicodeEscape(char32_t cp) { return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

}  // namespace

bool isHiddenOrControl(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return true;
    switch (cp) {
        case 0x061C:                                         // Arabic letter mark
        case 0x200B: case 0x200C: case 0x200D:               // zero-width space, non-joiner, joiner
        case 0x200E: case 0x200F:                            // left-to-right and right-to-left marks
        case 0x2028: case 0x2029:                            // line and paragraph separators
        case 0x2060:                                         // word joiner
        case 0xFEFF:                                         // zero-width no-break space
            return true;
        default:
            return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
    }
}

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        const auto decoded = utf8::decode(text, pos);
        if (decoded.length == 0) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[pos]));
            ++pos;
            continue;
        }
        const char32_t cp = decoded.codePoint;
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\v': out += "\\v"; break;
            default:
                if (cp < 0x20 || cp == 0x7F) {
                    out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
                } else if (needsUnicodeEscape(cp)) {
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
                } else {
                    out.append(text.substr(pos, decoded.length));
                }
        }
        pos += decoded.length;
    }
    out += '"';
    return out;
}

}  // namespace qv
