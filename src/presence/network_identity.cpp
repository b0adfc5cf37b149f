/*
 * Builds the identity by which saved scans are matched, with the subnet reduced to its network
 * address, and compares two such identities.
 */
#include "presence/network_identity.h"

#include <fmt/core.h>

#include "base/ipv4.h"
#include "presence/mac_key.h"

namespace qv::presence {

namespace {

std::string networkOf(const std::string& cidr) {
    const auto parsed = parseCIDR(cidr);
    if (!parsed || !parsed->isIPv4) return cidr;
    const int bits = parsed->prefixLength;
    return fmt::format("{}/{}", Ipv4{parsed->address.value & maskOf(bits)}.toString(), bits);
}

}  // namespace

NetworkIdentity identityOf(const history::Entry& entry) {
    return {networkOf(entry.Subnet), macKey(entry.GatewayMAC), entry.Network};
}

bool sameNetwork(const NetworkIdentity& a, const NetworkIdentity& b) {
    if (a.Subnet != b.Subnet) return false;
    if (!a.GatewayMAC.empty() && !b.GatewayMAC.empty()) return a.GatewayMAC == b.GatewayMAC;
    if (!a.WifiName.empty() && !b.WifiName.empty()) return a.WifiName == b.WifiName;
    // When neither rule applies, the subnet alone decides.
    return true;
}

}  // namespace qv::presence
