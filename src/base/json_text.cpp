#include "base/json_text.h"

#include <fmt/core.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/quote.h"
#include "base/utf8.h"

namespace qv {

namespace {

// JSON has only \uXXXX: a code point above U+FFFF goes as a surrogate pair.
void appendJsonEscape(std::string& out, char32_t cp) {
    if (cp <= 0xFFFF) {
        out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
        return;
    }
    const auto offset = static_cast<unsigned>(cp) - 0x10000;
    out += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (offset >> 10), 0xDC00 + (offset & 0x3FF));
}

// Those bytes and every non-ASCII character occur only inside strings in
// serialised JSON, so a pass over the whole text escapes exactly the string
// contents. The dump is valid UTF-8: invalid bytes were replaced.
std::string escapeUnsafeCharacters(const std::string& dumped) {
    std::string out;
    out.reserve(dumped.size());
    for (std::size_t i = 0; i < dumped.size();) {
        const auto decoded = utf8::decode(dumped, i);
        const std::size_t length = std::max<std::size_t>(decoded.length, 1);
        const char32_t cp = decoded.codePoint;
        if (cp == '<' || cp == '>' || cp == '&' || (cp >= 0x7F && isHiddenOrControl(cp))) {
            appendJsonEscape(out, cp);
        } else {
            out.append(dumped, i, length);
        }
        i += length;
    }
    return out;
}

template <typename Json>
std::string dumpSafely(const Json& value, int indent) {
    return escapeUnsafeCharacters(value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

std::string jsonText(const nlohmann::ordered_json& value, int indent) { return dumpSafely(value, indent); }

std::string jsonText(const nlohmann::json& value, int indent) { return dumpSafely(value, indent); }

}  // namespace qv
