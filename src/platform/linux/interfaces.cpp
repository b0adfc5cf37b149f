/*
 * Lists network interfaces from getifaddrs. Each entry is filed by the index of its name with any
 * label suffix cut off, so a link's packet and IPv4 entries merge into one record. The map hands
 * the records back ordered by index, and the up and loopback flags come from whichever entry came
 * last.
 */
#include "platform/interfaces.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>

namespace qv::platform {

namespace {

int prefixLengthOf(const sockaddr* mask) {
    if (mask == nullptr || mask->sa_family != AF_INET) return 0;
    const auto bits = ntohl(reinterpret_cast<const sockaddr_in*>(mask)->sin_addr.s_addr);
    return std::popcount(bits);
}

}  // namespace

std::expected<std::vector<NetworkInterface>, Error> listInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::unexpected(Error(std::string("getifaddrs: ") + std::strerror(errno)));

    std::map<unsigned, NetworkInterface> byIndex;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // Addresses with a label ("eth0:1") are listed under the label; an
        // interface name never holds a colon.
        const std::string_view label = entry->ifa_name;
        const std::string name(label.substr(0, label.find(':')));
        auto& iface = byIndex[if_nametoindex(name.c_str())];
        iface.name = name;
        iface.up = (entry->ifa_flags & IFF_UP) != 0;
        iface.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (entry->ifa_addr == nullptr) continue;
        if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            // sll_halen gives how many bytes of sll_addr make up the hardware address.
            iface.hardwareAddress.assign(link->sll_addr, link->sll_addr + link->sll_halen);
        } else if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            iface.ipv4Addresses.push_back({Ipv4{ntohl(in->sin_addr.s_addr)}, prefixLengthOf(entry->ifa_netmask)});
        }
    }
    // Freed only after the loop, since the name, hardware and IPv4 data were copied out of the
    // list into byIndex.
    freeifaddrs(list);

    std::vector<NetworkInterface> out;
    out.reserve(byIndex.size());
    for (auto& [index, iface] : byIndex) {
        // Linux gives loopback an all-zero hardware address; it has none.
        if (iface.loopback) iface.hardwareAddress.clear();
        out.push_back(std::move(iface));
    }
    return out;
}

}  // namespace qv::platform
