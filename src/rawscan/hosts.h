#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/ipv4.h"

namespace qv::rawscan {

// The host addresses of an IPv4 CIDR range of /16 to /31, ascending, without
// the network and broadcast addresses (a /31 gives none). The address part
// need not be the network address.
std::expected<std::vector<Ipv4>, Error> hostsInCIDR(std::string_view cidr);

}  // namespace qv::rawscan
