#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "base/ipv4.h"
#include "platform/arp.h"
#include "platform/linux/fd.h"

namespace qv::platform::netlink {

// What the kernel's neighbour table says about one IPv4 address: no entry, an
// entry that neither answers nor is being resolved (NONE, NOARP without an
// address), a resolution in progress, a hardware address, a failed resolution.
enum class NeighbourState { Absent, Idle, Resolving, Resolved, Failed };

// How far the kernel's check of a stale entry has got: a packet sent through
// it starts a delay (DELAY), after which the kernel probes by unicast (PROBE).
enum class StaleCheck { None, Delaying, Probing };

// One IPv4 entry of the neighbour table, from a dump or a change event.
struct NeighbourMessage {
    Ipv4 address;
    int interfaceIndex = 0;
    NeighbourState state = NeighbourState::Absent;  // Absent: the entry was deleted
    HardwareAddress hardwareAddress{};
    std::chrono::milliseconds sinceUpdate{0};     // how long ago the kernel last changed it
    std::chrono::milliseconds sinceConfirmed{0};  // how long ago the neighbour last proved its address
    bool permanent = false;  // set by hand (PERMANENT) or needing no resolution (NOARP)
    bool reachable = false;  // REACHABLE: the kernel checks it only once that lapses
    StaleCheck staleCheck = StaleCheck::None;  // in that step since sinceUpdate
    bool fromDump = false;  // part of a dump's answer rather than a change event
};

// What one batch of received messages held.
struct Batch {
    bool dumpDone = false;  // the end of a dump was among them
};

// A route netlink socket subscribed to neighbour table changes; non-blocking.
UniqueFd openNeighbourWatch();

// Asks for every IPv4 entry of the table (answered on `watch`).
bool requestNeighbourDump(int watch);

// Hands every IPv4 neighbour message of `bytes` (one recv's worth) to `on`.
Batch parseNeighbourMessages(std::span<const std::uint8_t> bytes,
                             const std::function<void(const NeighbourMessage&)>& on);

}  // namespace qv::platform::netlink
