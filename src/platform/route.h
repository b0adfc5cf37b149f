#pragma once

#include <cstdint>
#include <expected>

#include "base/error.h"
#include "base/ipv4.h"

namespace qv::platform {

// The local address the system would send from to reach `target`: connects a
// UDP socket (which sends nothing) and reads its local address back.
std::expected<Ipv4, Error> sourceAddressFor(Ipv4 target, std::uint16_t port);

}  // namespace qv::platform
