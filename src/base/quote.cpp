/*
 * Classifies hidden or control code points and escapes them in text. quote() and
 * escapeHiddenOrControl() share one UTF-8 walk in appendEscaped. They differ only in whether the
 * double quote and backslash are escaped and whether quotes surround the result.
 */
#include "base/quote.h"

#include <fmt/core.h>

#include "base/utf8.h"

namespace qv {

bool isHiddenOrControl(char32_t cp) {
    auto within = [cp](char32_t first, char32_t last) { return cp >= first && cp <= last; };
    return cp < 0x20 || within(0x7F, 0x9F) || cp == 0x00AD || cp == 0x061C || cp == 0x180E ||
           within(0x200B, 0x200F) || within(0x2028, 0x202E) || within(0x2060, 0x2064) || within(0x2066, 0x206F) ||
           cp == 0xFEFF || within(0xE0000, 0xE007F);
}

namespace {

// Appends `text` with invalid bytes and isHiddenOrControl code points
// escaped; `quoting` also escapes the double quote and the backslash.
void appendEscaped(std::string& out, std::string_view text, bool quoting) {
    for (std::size_t pos = 0; pos < text.size();) {
        const auto decoded = utf8::decode(text, pos);
        // Length 0 marks an invalid sequence. Only its first byte is shown as \xHH and skipped, so
        // decoding resumes at the next byte; a lone 0xC3 becomes \xc3.
        if (decoded.length == 0) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[pos]));
            ++pos;
            continue;
        }
        const char32_t cp = decoded.codePoint;
        switch (cp) {
            // Without quoting, these two characters are appended as themselves rather than
            // reaching the default branch.
            case '"': out += quoting ? "\\\"" : "\""; break;
            case '\\': out += quoting ? "\\\\" : "\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\v': out += "\\v"; break;
            default:
                // The named controls were handled by their cases; the other C0 controls and DEL
                // take \xHH, so 0x1B becomes \x1b.
                if (cp < 0x20 || cp == 0x7F) {
                    out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
                } else if (isHiddenOrControl(cp)) {
                    // Four digits cannot hold the tag characters; their \U form takes eight.
                    out += cp > 0xFFFF ? fmt::format("\\U{:08x}", static_cast<unsigned>(cp))
                                       : fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
                } else {
                    // Printable characters, non-ASCII ones included, are copied as their original
                    // bytes.
                    out.append(text.substr(pos, decoded.length));
                }
        }
        pos += decoded.length;
    }
}

}  // namespace

std::string quote(std::string_view text) {
    std::string out;
    // Reserves the text plus the two quotes; escapes can still make the string grow.
    out.reserve(text.size() + 2);
    out += '"';
    appendEscaped(out, text, true);
    out += '"';
    return out;
}

std::string escapeHiddenOrControl(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text, false);
    return out;
}

}  // namespace qv
