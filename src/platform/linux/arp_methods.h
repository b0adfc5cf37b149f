#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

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
// hand-set address), a failure since then, or, for a resolution in progress, its
// outcome once the kernel is done. nullopt when the address has to be asked
// for, also when the table holds a hardware address that nobody confirmed
// since `since`.
std::optional<std::optional<HardwareAddress>> resolveFromNeighbourTable(const Context& ctx, const NeighbourTable& table,
                                                                        Ipv4 address, NeighbourTable::Clock::time_point since);

// Makes the kernel resolve `address` on the table's interface, or check its
// stale entry: a one-byte UDP datagram to the discard port, sent through that
// interface or not at all. False when nothing was sent.
bool triggerResolution(const Context& ctx, const NeighbourTable& table, Ipv4 address);

// Works without privileges: lets the kernel resolve the address (a one-byte
// UDP datagram to its discard port, sent through the table's interface or
// not at all) and watches the table for an answer
// given since `since`, or the kernel's failure. Gives up when the kernel does
// (about 3 s for a new entry; about 8 s for a stale one, which the kernel
// first holds 5 s, then asks by unicast) or when `ctx` ends.
std::optional<HardwareAddress> resolveThroughNeighbourTable(const Context& ctx, const NeighbourTable& table,
                                                            Ipv4 address, NeighbourTable::Clock::time_point since);

// For an entry the kernel holds REACHABLE from before the sweep, which it does
// not check until that lapses (15-45 s after its last answer): up to two ICMP
// echo requests through it, from a socket bound to `interfaceName`. A reply
// came through the MAC the entry held when its request left, so that MAC is
// returned when the entry still holds it; nullopt when no reply comes within
// about 1.6 s, the system refuses to send, or `ctx` ends, and at once when no
// echo socket opens. Only a reply from `address` counts.
std::optional<HardwareAddress> confirmByEcho(const Context& ctx, const NeighbourTable& table, Ipv4 address,
                                             std::string_view interfaceName);

// For each of `addresses` whose stale entry the kernel is checking (a packet
// went through it), waits for the check's first probe to be answered: until
// the kernel's delay_first_probe_time after that packet plus one probe's
// wait, or `ctx` ends. Calls `on` for each entry confirmed since `since`. An
// entry that is not being checked (REACHABLE, or STALE with nothing sent
// through it) is passed over.
void awaitStaleChecks(const Context& ctx, const NeighbourTable& table, const std::vector<Ipv4>& addresses,
                      NeighbourTable::Clock::time_point since,
                      const std::function<void(Ipv4, const HardwareAddress&)>& on);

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
