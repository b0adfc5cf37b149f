#pragma once

#include <expected>
#include <string_view>

#include "base/error.h"
#include "base/ipv4.h"

namespace qv::platform {

// The default gateway of `interfaceName` in the text of /proc/net/route: the
// lowest-metric route that is up, goes through a gateway and has destination
// and mask 0.
std::expected<Ipv4, Error> defaultGatewayInRouteTable(std::string_view table, std::string_view interfaceName);

}  // namespace qv::platform
