/*
 * Builds one log line by reshaping an RFC 3339 local stamp.
 */
#include "base/log_line.h"

#include <algorithm>
#include <chrono>

#include "base/rfc3339.h"

namespace qv {

std::string logLine(std::string_view text) {
    const std::string stamp =
        formatRFC3339Local(std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
    // Characters 0 to 9 are the date and 11 to 18 the time, so "2026-12-15T13:04:05.5+01:00" gives
    // "2026-12-15 13:04:05 ". The replace then turns the date's dashes into slashes.
    std::string line = stamp.substr(0, 10) + " " + stamp.substr(11, 8) + " ";
    std::replace(line.begin(), line.begin() + 10, '-', '/');
    line += text;
    line += '\n';
    return line;
}

}  // namespace qv
