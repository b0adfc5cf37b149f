#pragma once

#include <cstddef>
#include <string>

#include "discover/subnet.h"

namespace qv::discover {

// How a scan ended short of its whole range, as the window's status and the
// command line's summary say it. Each is empty when it does not apply.

// "Time limit reached after 14,800 of 65,534 addresses." for a sweep that its
// deadline ended before every address was probed.
std::string deadlineNote(bool deadlinePassed, int completed, int total);

// "Advanced scan: time limit reached after 2,000 of 65,534 addresses." for
// an ARP pass that ended early: short of a stop, only a deadline ends one.
std::string advancedDeadlineNote(std::size_t probed, std::size_t total);

// Why a subnet without host addresses was not swept: "Nothing was swept:
// 10.0.0.5/8 is wider than /16." or "Nothing was swept: 10.0.0.5/31 has no
// host addresses."
std::string emptySweepNote(const LocalSubnet& subnet);

}  // namespace qv::discover
