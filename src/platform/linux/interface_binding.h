#pragma once

#include <optional>
#include <string_view>

#include "base/ipv4.h"

namespace qv::platform {

// Ties the IPv4 socket `fd` to the interface: to the device where the system
// allows that (then the address to bind is 0.0.0.0), else to an address of
// it that the system's own route to its subnet sends from, so that binding it
// really sends through there. nullopt when neither holds. The caller binds
// the returned address.
std::optional<Ipv4> bindToInterface(int fd, std::string_view interfaceName);

}  // namespace qv::platform
