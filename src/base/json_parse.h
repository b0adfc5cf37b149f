#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace qv {

struct JsonParseFailure {
    bool tooDeep = false;  // nesting past the bound, refused as soon as seen
    std::string detail;    // otherwise the parser's text, without its tag
};

// `text` as JSON, with objects and arrays nested at most `maxDepth` deep: a
// text of brackets costs far more memory than its size, so a deeper one is
// refused before it is built.
std::expected<nlohmann::json, JsonParseFailure> parseJsonBounded(std::string_view text, int maxDepth);

// A JSON exception's text without the "[json.exception.…] " tag, which says
// nothing to a user.
std::string jsonExceptionText(std::string_view what);

}  // namespace qv
