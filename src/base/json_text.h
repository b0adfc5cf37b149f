#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qv {

// JSON text as our files and peers expect it: "<", ">", "&" and every
// isHiddenOrControl character (DEL, C1 and bidi controls, zero-width
// characters, U+2028, U+2029) escaped as \uXXXX, such as \u003c or \u202e, and
// invalid UTF-8 in strings replaced by U+FFFD. `indent` < 0 gives the compact
// form; otherwise one element per line, indented by that many spaces per level.
std::string jsonText(const nlohmann::ordered_json& value, int indent = -1);
std::string jsonText(const nlohmann::json& value, int indent = -1);

}  // namespace qv
