#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::vendordb {

// The lines of `text`, split at "\n" with a trailing "\r" removed.
std::vector<std::string_view> splitLines(std::string_view text);

// The value of a hex digit, or -1 for any other byte.
int hexValue(char c);

// The ASCII letter and digit runs of `text` in lower case, joined by
// `separator` ("TP-LINK Co." -> "tp link co"); every other byte separates.
std::string lowerWords(std::string_view text, char separator = ' ');

}  // namespace qv::vendordb
