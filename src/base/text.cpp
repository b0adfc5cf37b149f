/*
 * ASCII-only text helpers for trimming, lower-casing and case-insensitive comparison; bytes of
 * 0x80 and above are never changed or folded.
 */
#include "base/text.h"

#include <algorithm>

namespace qv {

namespace {
char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string_view trimSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kSpace);
    // Empty or all-space text gives an empty view. Otherwise the view points into `text` and lives
    // only as long as that storage.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string lowerASCII(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = lowerASCII(c);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // ranges::equal also compares lengths, so texts of different sizes are unequal.
    return std::ranges::equal(a, b, [](char x, char y) { return lowerASCII(x) == lowerASCII(y); });
}

}  // namespace qv
