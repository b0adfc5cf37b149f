#pragma once

#include <optional>

#include "base/context.h"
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

// What the neighbour table already knows: an answer given since `since` (or a
// hand-set address), a recent failure, or, for a resolution in progress, its
// outcome once the kernel is done. nullopt when the address has to be asked
// for, also when the table holds a hardware address that nobody confirmed
// since `since`.
std::optional<std::optional<HardwareAddress>> resolveFromNeighbourTable(const Context& ctx, const NeighbourTable& table,
                                                                        Ipv4 address, NeighbourTable::Clock::time_point since);

// Works without privileges: lets the kernel resolve the address (a one-byte
// UDP datagram to its discard port, sent through the table's interface or
// not at all) and watches the table for an answer
// given since `since`, or the kernel's failure. Gives up when the kernel does
// (about 3 s for a new entry; about 8 s for a stale one, which the kernel
// first holds 5 s, then asks by unicast) or when `ctx` ends.
std::optional<HardwareAddress> resolveThroughNeighbourTable(const Context& ctx, const NeighbourTable& table,
                                                            Ipv4 address, NeighbourTable::Clock::time_point since);

// NotSent: the system refused every request (a full send queue), so the
// network was not asked.
enum class ArpRequestOutcome { Answered, Unanswered, NotSent, Unavailable };
struct ArpRequestResult {
    ArpRequestOutcome outcome = ArpRequestOutcome::Unavailable;
    HardwareAddress hardwareAddress{};
};

// Sends ARP requests itself (needs CAP_NET_RAW): a few tries within a second,
// fewer when `ctx` ends. Unavailable when no packet socket can be opened.
ArpRequestResult resolveWithArpRequests(const Context& ctx, Ipv4 address, const ArpLink& link);

}  // namespace qv::platform
