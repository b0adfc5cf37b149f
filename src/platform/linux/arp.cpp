#include "platform/arp.h"

#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/interfaces.h"
#include "platform/linux/arp_methods.h"

namespace qv::platform {

namespace {

bool contains(const InterfaceAddress& prefix, Ipv4 address) {
    if (prefix.prefixLength <= 0) return true;
    const std::uint32_t mask = prefix.prefixLength >= 32 ? ~0u : ~(~0u >> prefix.prefixLength);
    return (prefix.address.value & mask) == (address.value & mask);
}

struct Route {
    std::optional<HardwareAddress> ownAddress;  // set when `address` is this computer's
    std::optional<ArpLink> link;                // the link to ask on, when one fits
};

// Finds our own address or the link whose subnet holds `address`, preferring
// the named interface.
Route routeFor(Ipv4 address, std::string_view interfaceName) {
    Route route;
    auto interfaces = listInterfaces();
    if (!interfaces) return route;
    for (const auto& iface : *interfaces) {
        if (iface.hardwareAddress.size() != 6) continue;
        HardwareAddress hw;
        std::copy_n(iface.hardwareAddress.begin(), 6, hw.begin());
        for (const auto& ip : iface.ipv4Addresses) {
            if (ip.address == address) route.ownAddress = hw;
            const bool named = !interfaceName.empty() && iface.name == interfaceName;
            if (contains(ip, address) && (named || !route.link)) {
                route.link = ArpLink{static_cast<int>(if_nametoindex(iface.name.c_str())), hw, ip.address};
            }
        }
    }
    return route;
}

// Packet sockets need CAP_NET_RAW; once refused, stop asking for them.
std::atomic<bool> packetSocketsRefused{false};

}  // namespace

std::optional<HardwareAddress> resolveHardwareAddress(Ipv4 address, std::string_view interfaceName) {
    const auto route = routeFor(address, interfaceName);
    if (route.ownAddress) return route.ownAddress;
    // ARP reaches only addresses on a link of ours.
    if (!route.link) return std::nullopt;
    if (!packetSocketsRefused.load(std::memory_order_relaxed)) {
        const auto result = resolveWithArpRequests(address, *route.link);
        if (result.outcome == ArpRequestOutcome::Answered) return result.hardwareAddress;
        if (result.outcome == ArpRequestOutcome::Unanswered) return std::nullopt;
        packetSocketsRefused.store(true, std::memory_order_relaxed);
    }
    return resolveThroughNeighbourTable(address, route.link->interfaceIndex);
}

}  // namespace qv::platform
