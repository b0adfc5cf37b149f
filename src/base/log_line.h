#pragma once

#include <string>
#include <string_view>

namespace qv {

// "2026/12/15 13:04:05 <text>\n": one log line, stamped with the local date
// and time.
std::string logLine(std::string_view text);

}  // namespace qv
