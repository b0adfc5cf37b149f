#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv {

using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;

// "2026-12-15T13:04:05.5+01:00": the time in the given UTC offset ("Z" for
// zero), with up to nine fractional digits and trailing zeros removed.
std::string formatRFC3339(Timestamp time, std::chrono::seconds utcOffset);

// The same in this computer's local time zone at that moment.
std::string formatRFC3339Local(Timestamp time);

// Any RFC 3339 date-time of the years 1678 to 2261, the span a Timestamp
// holds ("T" or "t" or a space between date and time, "Z", "z" or a numeric
// offset, fractions of any length down to nanoseconds).
std::expected<Timestamp, Error> parseRFC3339(std::string_view text);

}  // namespace qv
