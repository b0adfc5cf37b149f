#pragma once

#include <string>
#include <string_view>

namespace qv {

// `text` without leading and trailing ASCII white space.
std::string_view trimSpace(std::string_view text);

// `text` with ASCII letters in lower case.
std::string lowerASCII(std::string_view text);

// ASCII case-insensitive equality.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace qv
