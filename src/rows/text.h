#pragma once

#include <string>
#include <string_view>

// Unicode-aware text helpers for what users read and type: names, vendors,
// search queries. Invalid UTF-8 bytes are kept as they are.
namespace qv::rows {

// White space as Unicode defines it (Z categories, tab, line breaks, U+0085).
bool isSpace(char32_t c);
// `text` without leading and trailing Unicode white space.
std::string_view trimSpace(std::string_view text);
// Every letter in its lower-case form (simple case mapping).
std::string lowerText(std::string_view text);
// True when `lowerQuery` occurs in lowerText(text); allocates nothing when
// `text` is ASCII.
bool containsLowered(std::string_view text, std::string_view lowerQuery);

}  // namespace qv::rows
