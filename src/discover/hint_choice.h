#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "discover/hints.h"

namespace qv::discover {

// The longest hint in bytes; a longer one is cut, ending with "…".
inline constexpr std::size_t kMaxHintBytes = 128;

// The friendliest text of an mDNS answer: its model=, ty= (a printer's make
// and model), fn=, am= or md= TXT value, in that order, else its service type
// without the leading "_".
std::string bestMDNSHint(const MDNSHint& hint);

// The rest of the first "|"-separated piece of `info` that starts with `key`.
std::string extractTXTField(std::string_view info, std::string_view key);

// The last comma-separated part of the Server header, trimmed, unless it is
// empty or "Unspecified" in any case.
std::string bestSSDPHint(const SSDPHint& hint);

}  // namespace qv::discover
