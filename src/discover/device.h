#pragma once

#include <string>

namespace qv::discover {

// One discovered host. IP identifies it within a scan; MAC is lower-case hex
// pairs joined by ":"; Hostname and LocalHint may be empty.
struct Device {
    std::string IP;
    std::string MAC;
    std::string Hostname;
    std::string LocalHint;
    // False for a device reported from a neighbour entry that nothing could
    // check during the scan (it may have left since); its hint says so.
    bool Rechecked = true;

    bool operator==(const Device&) const = default;
};

// The hint that marks the scanning computer itself.
inline constexpr const char* kThisDeviceHint = "This device";

// The hint of a device that answered ARP during the scan but not ping (and
// has no service hint): there is no TTL to guess from.
inline constexpr const char* kArpOnlyHint = "No ping reply (answered ARP)";

// How the hint of a device that nothing could check during the scan begins.
inline constexpr const char* kNotRecheckedHintStart = "Not re-checked: ";

}  // namespace qv::discover
