#include "base/json_text.h"

#include <nlohmann/json.hpp>

namespace qv {

namespace {

// Those bytes occur only inside strings in serialised JSON, so a pass over the
// whole text escapes exactly the string contents.
std::string escapeHtmlSensitive(const std::string& dumped) {
    std::string out;
    out.reserve(dumped.size());
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const char c = dumped[i];
        if (c == '<') {
            out += "\\u003c";
        } else if (c == '>') {
            out += "\\u003e";
        } else if (c == '&') {
            out += "\\u0026";
        } else if (c == '\xE2' && i + 2 < dumped.size() && dumped[i + 1] == '\x80' &&
                   (dumped[i + 2] == '\xA8' || dumped[i + 2] == '\xA9')) {
            out += dumped[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

template <typename Json>
std::string dumpSafely(const Json& value, int indent) {
    return escapeHtmlSensitive(value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

std::string jsonText(const nlohmann::ordered_json& value, int indent) { return dumpSafely(value, indent); }

std::string jsonText(const nlohmann::json& value, int indent) { return dumpSafely(value, indent); }

}  // namespace qv
