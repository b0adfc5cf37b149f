#include "platform/arp.h"

#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/interfaces.h"
#include "platform/linux/arp_methods.h"

namespace qv::platform {

namespace {

bool contains(const InterfaceAddress& prefix, Ipv4 address) {
    if (prefix.prefixLength <= 0) return true;
    const std::uint32_t mask = prefix.prefixLength >= 32 ? ~0u : ~(~0u >> prefix.prefixLength);
    return (prefix.address.value & mask) == (address.value & mask);
}

struct Link {
    int index = 0;
    HardwareAddress hardwareAddress{};
    std::vector<InterfaceAddress> addresses;
};

// Packet sockets need CAP_NET_RAW; once refused, stop asking for them.
std::atomic<bool> packetSocketsRefused{false};

}  // namespace

struct ArpResolver::State {
    // Ethernet-like interfaces, the scanned one first.
    std::vector<Link> links;
    std::mutex tablesLock;
    std::map<int, std::unique_ptr<NeighbourTable>> tables;  // null: cannot be watched

    const NeighbourTable* tableOf(int index) {
        std::lock_guard guard(tablesLock);
        auto [it, added] = tables.try_emplace(index);
        if (added) it->second = NeighbourTable::open(index);
        return it->second.get();
    }
};

ArpResolver::ArpResolver(std::string_view interfaceName) : state_(std::make_unique<State>()) {
    auto interfaces = listInterfaces();
    if (!interfaces) return;
    for (const auto& iface : *interfaces) {
        if (iface.hardwareAddress.size() != 6) continue;
        Link link;
        link.index = static_cast<int>(if_nametoindex(iface.name.c_str()));
        std::copy_n(iface.hardwareAddress.begin(), 6, link.hardwareAddress.begin());
        link.addresses = iface.ipv4Addresses;
        if (!interfaceName.empty() && iface.name == interfaceName) {
            state_->links.insert(state_->links.begin(), std::move(link));
        } else {
            state_->links.push_back(std::move(link));
        }
    }
}

ArpResolver::~ArpResolver() = default;

std::optional<HardwareAddress> ArpResolver::resolve(Ipv4 address) const {
    const Link* chosen = nullptr;
    Ipv4 source;
    for (const auto& link : state_->links) {
        for (const auto& ip : link.addresses) {
            if (ip.address == address) return link.hardwareAddress;
            if (!chosen && contains(ip, address)) {
                chosen = &link;
                source = ip.address;
            }
        }
    }
    // ARP reaches only addresses on a link of ours.
    if (!chosen) return std::nullopt;

    const auto* table = state_->tableOf(chosen->index);
    if (table) {
        if (auto known = resolveFromNeighbourTable(*table, address)) return *known;
    }
    if (!packetSocketsRefused.load(std::memory_order_relaxed)) {
        const auto result = resolveWithArpRequests(address, ArpLink{chosen->index, chosen->hardwareAddress, source});
        if (result.outcome == ArpRequestOutcome::Answered) return result.hardwareAddress;
        if (result.outcome == ArpRequestOutcome::Unanswered) return std::nullopt;
        packetSocketsRefused.store(true, std::memory_order_relaxed);
    }
    if (!table) return std::nullopt;
    return resolveThroughNeighbourTable(*table, address);
}

}  // namespace qv::platform
