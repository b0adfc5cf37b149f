#pragma once

#include <string>
#include <vector>

namespace qv::rows {

// "1 device"; otherwise "<n> devices" (also for 0).
std::string pluralDevices(long long count);

// `texts` without the empty ones, order kept.
std::vector<std::string> nonEmpty(std::vector<std::string> texts);

}  // namespace qv::rows
