/*
 * Parses dotted release texts into three integers and compares them, so "1.10.0" sorts after
 * "1.9.0" numerically rather than as text.
 */
#include "updatecheck/version.h"

#include <charconv>

namespace qv::updatecheck {

namespace {

std::int64_t wholeInteger(std::string_view part) {
    // from_chars takes "-" but not "+"; a sign must be followed by digits.
    if (part.starts_with('+')) {
        part.remove_prefix(1);
        // Without this, "+-5" would reach from_chars as "-5" and parse, so at most one sign is
        // accepted.
        if (part.starts_with('-')) return 0;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // A partial parse such as "0-beta" stops before the end and counts as 0.
    return error == std::errc() && end == part.data() + part.size() ? value : 0;
}

}  // namespace

Version parseVersion(std::string_view text) {
    if (text.starts_with('v')) text.remove_prefix(1);
    std::int64_t parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const auto dot = i < 2 ? text.find('.') : std::string_view::npos;
        parts[i] = wholeInteger(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return {parts[0], parts[1], parts[2]};
}

bool IsNewer(std::string_view latest, std::string_view current) { return parseVersion(latest) > parseVersion(current); }

}  // namespace qv::updatecheck
