#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace qv::updatecheck {

struct Version {
    std::int64_t Major = 0;
    std::int64_t Minor = 0;
    std::int64_t Patch = 0;

    auto operator<=>(const Version&) const = default;
};

// "v1.2.3" or "1.2.3": one leading lower-case "v" is dropped, the rest split
// at "." into at most three parts (the last keeps further dots). A part that
// is not a whole decimal integer (with an optional sign), or is missing,
// counts as 0, so "1.2.0-beta" is 1.2.0 and "V9.0.0" is 0.0.0.
Version parseVersion(std::string_view text);

// Whether `latest` names a later version than `current`.
bool IsNewer(std::string_view latest, std::string_view current);

}  // namespace qv::updatecheck
