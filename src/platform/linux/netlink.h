#pragma once

#include <cstdint>
#include <optional>

#include "base/ipv4.h"
#include "platform/arp.h"
#include "platform/linux/fd.h"

namespace qv::platform::netlink {

// What the kernel's neighbour table says about one IPv4 address.
enum class NeighbourState { Absent, Resolving, Resolved, Failed };

struct Neighbour {
    NeighbourState state = NeighbourState::Absent;
    HardwareAddress hardwareAddress{};
};

// A route netlink socket subscribed to neighbour table changes.
UniqueFd openNeighbourWatch();

// Asks for the entry of `address` on interface `interfaceIndex` (the answer
// arrives on `watch` as a message).
bool requestNeighbour(int watch, Ipv4 address, int interfaceIndex);

// Reads the messages waiting on `watch` and returns the news about `address`,
// if any: an answer to requestNeighbour or a change event.
std::optional<Neighbour> readNeighbourNews(int watch, Ipv4 address);

}  // namespace qv::platform::netlink
