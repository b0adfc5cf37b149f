#pragma once

#include <string>
#include <string_view>

namespace qv {

// `text` in double quotes with backslash escapes for the quote, the backslash
// and control characters; bytes that are not valid UTF-8 appear as \xHH.
// Printable characters, including non-ASCII ones, stay as they are.
std::string quote(std::string_view text);

}  // namespace qv
