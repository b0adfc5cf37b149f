#pragma once

#include <chrono>
#include <string>

namespace qv {

// A duration rounded to the nearest 100 ms (halves away from zero) as people
// read it: "0s", "800ms", "4.3s", "12s", "1m2.5s", "1m0s", "1h0m0s".
std::string roundedDurationText(std::chrono::nanoseconds duration);

}  // namespace qv
