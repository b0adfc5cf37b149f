#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "apiclient/result.h"

namespace qv::ui {

// The lookup results by canonical MAC. Results with a per-item error are
// skipped; result k is filed under its Input, its MAC and, positionally,
// macs[k] (even when that is empty), in that order, a later entry replacing
// an earlier one. The map points into `results`.
std::unordered_map<std::string, const apiclient::Result*> resultsByMAC(const std::vector<apiclient::Result>& results,
                                                                       const std::vector<std::string>& macs);

}  // namespace qv::ui
