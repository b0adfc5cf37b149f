#include "discover/subnet.h"

#include <fmt/core.h>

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
    if (!outbound) return localSubnetFor(outbound, {});
    return localSubnetFor(outbound, platform::listInterfaces());
}

std::expected<std::vector<LocalSubnet>, Error> DetectAllLocalSubnets() {
    return candidateSubnets(platform::listInterfaces());
}

std::optional<Device> deviceForLocalSubnet(const LocalSubnet& subnet) {
    if (subnet.LocalMAC.empty()) return std::nullopt;
    const auto mac = normalizeMAC(formatMAC(subnet.LocalMAC));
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
            group += (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    flush();
    return out;
}

}  // namespace qv::discover
