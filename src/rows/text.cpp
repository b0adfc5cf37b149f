/*
 * Provides Unicode-aware trimming, lower-casing and substring search for the row texts.
 * utf8::decode steps through the UTF-8, and utf8proc supplies character categories, case mapping
 * and encoding. Pure ASCII takes fast paths. Bytes that do not decode are passed through unchanged
 * or stop the trimming, rather than being altered.
 */
#include "rows/text.h"

#include <utf8proc.h>

#include <algorithm>

#include "base/utf8.h"

namespace qv::rows {
namespace {

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isASCII(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void appendUTF8(std::string& out, char32_t c) {
    utf8proc_uint8_t buf[4];
    const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

}  // namespace

bool isSpace(char32_t c) {
    // ASCII whitespace and NEL (U+0085) are tested directly. Other code points from 0x80 up count
    // as space when utf8proc puts them in the space, line-separator or paragraph-separator
    // category.
    if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' || c == 0x85) return true;
    if (c < 0x80) return false;
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

std::string_view trimSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto d = utf8::decode(text, begin);
        // A byte sequence that does not decode ends trimming at the front and stays in place.
        if (d.length == 0 || !isSpace(d.codePoint)) break;
        begin += d.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        const auto d = utf8::decode(text, start);
        // The decoded length must reach exactly to end; otherwise the tail is malformed, and
        // trimming stops there.
        if (d.length != end - start || !isSpace(d.codePoint)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string lowerText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += lowerASCII(static_cast<char>(c));
            ++i;
            continue;
        }
        const auto d = utf8::decode(text, i);
        // An undecodable byte is copied as it is, so lowerText never drops input.
        if (d.length == 0) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // utf8proc_tolower maps one code point to one (U+00C4 to U+00E4, for example), and the
        // result is re-encoded, so its byte length may differ from the input's.
        appendUTF8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(d.codePoint))));
        i += d.length;
    }
    return out;
}

bool containsLowered(std::string_view text, std::string_view lowerQuery) {
    if (lowerQuery.empty()) return true;
    // Non-ASCII text is fully lower-cased before the search. lowerQuery must already be
    // lower-case, as visibleRows makes it.
    if (!isASCII(text)) return lowerText(text).find(lowerQuery) != std::string::npos;
    // ASCII text is compared byte by byte, lowering only the text side, which avoids building a
    // lowered copy.
    const auto hit = std::ranges::search(text, lowerQuery, [](char a, char b) { return lowerASCII(a) == b; });
    return !hit.empty();
}

}  // namespace qv::rows
