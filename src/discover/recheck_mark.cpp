/*
 * Builds the hint and the device for an address that an ARP pass found but did not check again
 * during the scan.
 */
#include "discover/recheck_mark.h"

#include <algorithm>

#include <fmt/core.h>

namespace qv::discover {

std::string notRecheckedHint(std::chrono::milliseconds confirmedBeforeScan) {
    // Rounds to whole seconds and shows a negative time as 0, so 12400 ms gives 12 s.
    const auto seconds = std::chrono::round<std::chrono::seconds>(confirmedBeforeScan).count();
    return fmt::format("{}last seen {} s before this scan", kNotRecheckedHintStart, std::max<long long>(seconds, 0));
}

Device arpPassDevice(const rawscan::Result& found) {
    Device device{found.IP.toString(), formatMAC(found.MAC), {}, {}};
    // Only an entry confirmed before the scan gets this hint and Rechecked false.
    if (found.ConfirmedBeforeScan) {
        device.LocalHint = notRecheckedHint(*found.ConfirmedBeforeScan);
        device.Rechecked = false;
    }
    return device;
}

}  // namespace qv::discover
