#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/ipv4.h"

namespace qv::platform {

using HardwareAddress = std::array<std::uint8_t, 6>;

// Resolves `address` on the local network to its hardware address through the
// system's ARP facility. Blocks until the host answers or resolution gives up
// (a few seconds); nullopt when it did not answer. `interfaceName` may be
// empty; a platform that resolves per interface uses it when given.
// Safe to call from many threads at once.
std::optional<HardwareAddress> resolveHardwareAddress(Ipv4 address, std::string_view interfaceName);

}  // namespace qv::platform
