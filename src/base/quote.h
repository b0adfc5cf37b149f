#pragma once

#include <string>
#include <string_view>

namespace qv {

// `text` in double quotes with backslash escapes for the quote, the backslash
// and control characters; bytes that are not valid UTF-8 appear as \xHH.
// Printable characters, including non-ASCII ones, stay as they are.
std::string quote(std::string_view text);

// True for code points that change how the text around them reads while
// showing nothing themselves: C0 and C1 controls, DEL, the bidi controls, the
// zero-width characters and the line and paragraph separators.
bool isHiddenOrControl(char32_t cp);

}  // namespace qv
