#pragma once

#include <chrono>
#include <string>

#include "discover/device.h"
#include "rawscan/sweep.h"

namespace qv::discover {

// The hint of a device reported from a neighbour entry that nothing could
// check during the scan: "Not re-checked: last seen 12 s before this scan".
std::string notRecheckedHint(std::chrono::milliseconds confirmedBeforeScan);

// The device an ARP pass found, marked when it was not checked again.
Device arpPassDevice(const rawscan::Result& found);

}  // namespace qv::discover
