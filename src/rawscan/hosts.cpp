/*
 * Turns a CIDR text into the IPv4 host list for a sweep. It parses the prefix, rejects ranges that
 * are not IPv4 or that have a host part outside 1 to 16 bits, and leaves the enumeration to
 * hostAddresses.
 */
#include "rawscan/hosts.h"

#include <fmt/core.h>

#include "base/quote.h"

namespace qv::rawscan {

std::expected<std::vector<Ipv4>, Error> hostsInCIDR(std::string_view cidr) {
    auto prefix = parseCIDR(cidr);
    if (!prefix) return std::unexpected(Error::wrap(fmt::format("rawscan: invalid CIDR {}", quote(cidr)), prefix.error()));
    if (!prefix->isIPv4) return std::unexpected(Error(fmt::format("rawscan: {} is not an IPv4 CIDR", quote(cidr))));
    // For an IPv4 prefix, /24 gives 8 host bits. The 1-to-16 check admits /16 through /31, so a
    // /32 yields no hosts and a /8 cannot produce millions of addresses.
    const int hostBits = prefix->maskBits - prefix->prefixLength;
    if (hostBits < 1 || hostBits > 16) {
        return std::unexpected(
            Error(fmt::format("rawscan: {} has an unreasonable host range ({} host bits)", quote(cidr), hostBits)));
    }
    return hostAddresses(prefix->address, prefix->prefixLength);
}

}  // namespace qv::rawscan
