#pragma once

#include <optional>

#include "base/ipv4.h"
#include "platform/arp.h"
#include "platform/linux/neighbour_table.h"

namespace qv::platform {

// The link an address is resolved on.
struct ArpLink {
    int interfaceIndex = 0;
    HardwareAddress hardwareAddress{};
    Ipv4 address;
};

// What the neighbour table already knows: an answer, a recent failure, or,
// for a resolution in progress, its outcome once the kernel is done.
// nullopt when the address has to be asked for.
std::optional<std::optional<HardwareAddress>> resolveFromNeighbourTable(const NeighbourTable& table, Ipv4 address);

// Works without privileges: lets the kernel resolve the address (a one-byte
// UDP datagram to its discard port) and watches the table for the outcome.
// Gives up when the kernel does (about 3 s by default).
std::optional<HardwareAddress> resolveThroughNeighbourTable(const NeighbourTable& table, Ipv4 address);

enum class ArpRequestOutcome { Answered, Unanswered, Unavailable };
struct ArpRequestResult {
    ArpRequestOutcome outcome = ArpRequestOutcome::Unavailable;
    HardwareAddress hardwareAddress{};
};

// Sends ARP requests itself (needs CAP_NET_RAW): a few tries within a second.
// Unavailable when no packet socket can be opened.
ArpRequestResult resolveWithArpRequests(Ipv4 address, const ArpLink& link);

}  // namespace qv::platform
