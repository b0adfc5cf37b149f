#pragma once

#include <string>
#include <string_view>

namespace qv {

// True for code points that act on a terminal or hide or reorder text around
// them: C0 controls and DEL, C1 controls (U+0080–U+009F), the bidi controls
// U+061C, U+200E, U+200F, U+202A–U+202E and U+2066–U+2069, the invisible
// formatting characters U+00AD (soft hyphen), U+180E, U+200B–U+200D,
// U+2060–U+2064, U+206A–U+206F and U+FEFF, the tag characters
// U+E0000–U+E007F, and the line and paragraph separators U+2028 and U+2029.
// Text from the network shows them escaped.
bool isHiddenOrControl(char32_t codePoint);

// `text` in double quotes with backslash escapes for the quote, the backslash
// and every isHiddenOrControl code point (\n and the like, \xHH below U+0080,
// \uXXXX above, \UXXXXXXXX above U+FFFF); bytes that are not valid UTF-8 appear as \xHH. Printable
// characters, including non-ASCII ones, stay as they are.
std::string quote(std::string_view text);

// `text` with the same escapes as quote() but for the double quote and the
// backslash, which stay as they are, and without the quotes around it: text
// from the network shown as one line that hides and reorders nothing.
std::string escapeHiddenOrControl(std::string_view text);

}  // namespace qv
