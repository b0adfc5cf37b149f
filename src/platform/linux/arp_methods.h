#pragma once

#include <optional>

#include "base/ipv4.h"
#include "platform/arp.h"

namespace qv::platform {

// Works without privileges: lets the kernel resolve the address on the
// interface with index `interfaceIndex` and watches its neighbour table.
// Gives up when the kernel does (about 3 s by default).
std::optional<HardwareAddress> resolveThroughNeighbourTable(Ipv4 address, int interfaceIndex);

// The link a raw ARP request goes out on.
struct ArpLink {
    int interfaceIndex = 0;
    HardwareAddress hardwareAddress{};
    Ipv4 address;
};

enum class ArpRequestOutcome { Answered, Unanswered, Unavailable };
struct ArpRequestResult {
    ArpRequestOutcome outcome = ArpRequestOutcome::Unavailable;
    HardwareAddress hardwareAddress{};
};

// Sends ARP requests itself (needs CAP_NET_RAW): a few tries within a second.
// Unavailable when no packet socket can be opened.
ArpRequestResult resolveWithArpRequests(Ipv4 address, const ArpLink& link);

}  // namespace qv::platform
