/*
 * Finds the IPv4 subnet a scan works on and checks ranges given by hand against this computer's
 * interfaces. DetectLocalSubnet asks the system which source address a route to a documentation
 * address would use, then matches it against the listed interface addresses. DetectAllLocalSubnets
 * lists every address of interfaces that are up and not loopback. localSubnetFor,
 * candidateSubnets, subnetOnLink and checkOnLink take the system's answers as arguments, so their
 * decisions run without system calls. Each LocalSubnet keeps the interface address with its
 * prefix, not the network address.
 */
#include "discover/subnet.h"

#include <fmt/core.h>

#include "base/quote.h"
#include "platform/route.h"

namespace qv::discover {

namespace {

// A documentation address (TEST-NET-3): connecting to it only picks a route.
constexpr Ipv4 kRouteProbe{0xCB007101};  // 203.0.113.1
constexpr std::uint16_t kRouteProbePort = 80;

LocalSubnet subnetOf(const platform::NetworkInterface& iface, const platform::InterfaceAddress& address) {
    return LocalSubnet{iface.name, address.address, iface.hardwareAddress, address};
}

Error listingError(const Error& cause) { return Error::wrap("discover: listing interfaces", cause); }

bool holds(const platform::InterfaceAddress& network, Ipv4 address) {
    const auto mask = maskOf(network.prefixLength);
    return (network.address.value & mask) == (address.value & mask);
}

// Every address of `range` is on the link of `link`.
bool linkHolds(const platform::InterfaceAddress& link, const platform::InterfaceAddress& range) {
    return link.prefixLength <= range.prefixLength && holds(link, range.address);
}

std::string rangeText(const platform::InterfaceAddress& range) {
    return fmt::format("{}/{}", range.address.toString(), range.prefixLength);
}

Error offLinkError(const platform::InterfaceAddress& range) {
    return Error(fmt::format(
        "discover: {} is not on a network of this computer (only a subnet of one of its interfaces can be scanned)",
        rangeText(range)));
}

}  // namespace

std::string LocalSubnet::cidrText() const { return fmt::format("{}/{}", CIDR.address.toString(), CIDR.prefixLength); }

std::vector<Ipv4> LocalSubnet::Hosts() const { return hostAddresses(CIDR.address, CIDR.prefixLength); }

std::expected<LocalSubnet, Error> localSubnetFor(
    const std::expected<Ipv4, Error>& outbound,
    const std::expected<std::vector<platform::NetworkInterface>, Error>& interfaces) {
    if (!outbound) {
        return std::unexpected(Error::wrap(
            "discover: no network route yet (common behind a captive portal that hasn't been signed into, or "
            "right after connecting to Wi-Fi)",
            outbound.error()));
    }
    if (!interfaces) return std::unexpected(listingError(interfaces.error()));
    for (const auto& iface : *interfaces) {
        for (const auto& address : iface.ipv4Addresses) {
            // The first interface address equal to the outbound one wins, and its prefix becomes
            // the subnet's.
            if (address.address == *outbound) return subnetOf(iface, address);
        }
    }
    return std::unexpected(Error(fmt::format(
        "discover: no local interface matches outbound address {} (a VPN or a feature like iCloud Private Relay "
        "can cause this by rerouting traffic through a virtual interface; try again with it briefly disabled)",
        outbound->toString())));
}

std::expected<std::vector<LocalSubnet>, Error> candidateSubnets(
    const std::expected<std::vector<platform::NetworkInterface>, Error>& interfaces) {
    if (!interfaces) return std::unexpected(listingError(interfaces.error()));
    std::vector<LocalSubnet> subnets;
    for (const auto& iface : *interfaces) {
        if (!iface.up || iface.loopback) continue;
        for (const auto& address : iface.ipv4Addresses) subnets.push_back(subnetOf(iface, address));
    }
    return subnets;
}

std::expected<LocalSubnet, Error> DetectLocalSubnet() {
    const auto outbound = platform::sourceAddressFor(kRouteProbe, kRouteProbePort);
    // Without a route the interfaces are not listed; localSubnetFor reports the route error before
    // it looks at them.
    if (!outbound) return localSubnetFor(outbound, {});
    return localSubnetFor(outbound, platform::listInterfaces());
}

std::expected<std::vector<LocalSubnet>, Error> DetectAllLocalSubnets() {
    return candidateSubnets(platform::listInterfaces());
}

std::expected<LocalSubnet, Error> subnetOnLink(const platform::InterfaceAddress& range,
                                               const std::vector<LocalSubnet>& candidates) {
    for (const auto& candidate : candidates) {
        if (!linkHolds(candidate.CIDR, range)) continue;
        auto scanned = candidate;
        scanned.CIDR = range;
        if (!holds(range, candidate.LocalIP)) scanned.LocalMAC.clear();
        return scanned;
    }
    return std::unexpected(offLinkError(range));
}

std::expected<void, Error> checkOnLink(const LocalSubnet& subnet, const std::vector<LocalSubnet>& candidates) {
    for (const auto& candidate : candidates) {
        // The interface name must match too, so a range on another interface's link is refused.
        if (candidate.Interface == subnet.Interface && linkHolds(candidate.CIDR, subnet.CIDR)) return {};
    }
    if (subnet.Interface.empty()) return std::unexpected(offLinkError(subnet.CIDR));
    return std::unexpected(Error(fmt::format("discover: {} is not on the network of interface {}",
                                             rangeText(subnet.CIDR), quote(subnet.Interface))));
}

std::expected<void, Error> checkOnLocalLink(const LocalSubnet& subnet) {
    const auto candidates = DetectAllLocalSubnets();
    if (!candidates) return std::unexpected(candidates.error());
    return checkOnLink(subnet, *candidates);
}

std::optional<Device> deviceForLocalSubnet(const LocalSubnet& subnet) {
    if (subnet.LocalMAC.empty()) return std::nullopt;
    const auto mac = normalizeMAC(formatMAC(subnet.LocalMAC));
    // The all-zero and broadcast MACs are no usable hardware address.
    if (mac == "00:00:00:00:00:00" || mac == "ff:ff:ff:ff:ff:ff") return std::nullopt;
    return Device{subnet.LocalIP.toString(), mac, "", kThisDeviceHint};
}

std::string normalizeMAC(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    std::string group;
    auto flush = [&] {
        if (group.size() == 1) out += '0';
        out += group;
        group.clear();
    };
    for (const char c : text) {
        if (c == ':' || c == '-') {
            flush();
            out += ':';
        } else {
            // Only upper-case hex letters are lowered; for example "A-B-C" becomes "0a:0b:0c",
            // each one-letter group padded at its separator or at the end.
            group += (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    flush();
    return out;
}

}  // namespace qv::discover
