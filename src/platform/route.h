#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "base/error.h"
#include "base/ipv4.h"

namespace qv::platform {

// The local address the system would send from to reach `target`: connects a
// UDP socket (which sends nothing) and reads its local address back.
std::expected<Ipv4, Error> sourceAddressFor(Ipv4 target, std::uint16_t port);

// The next hop of the IPv4 default route on `interfaceName` (the one with
// the lowest metric when there are several); an error naming the interface
// when it has none.
std::expected<Ipv4, Error> defaultGateway(std::string_view interfaceName);

}  // namespace qv::platform
