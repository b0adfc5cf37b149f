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

NeighbourNews neighbourNews(const NeighbourTable::Entry& entry, NeighbourTable::Clock::time_point since) {
    using netlink::NeighbourState;
    if (entry.answeredSince(since)) return NeighbourNews::Answered;
    if (entry.state == NeighbourState::Resolving) return NeighbourNews::Asking;
    // A failure from before the sweep says nothing about the host now.
    if (entry.state == NeighbourState::Failed && entry.changedAt >= since) return NeighbourNews::Failed;
    return NeighbourNews::Unconfirmed;
}

// Packet sockets need CAP_NET_RAW; once refused, stop asking for them.
std::atomic<bool> packetSocketsRefused{false};

}  // namespace

struct ArpResolver::State {
    const Clock::time_point since = Clock::now();
    // Ethernet-like interfaces, the scanned one first.
    std::vector<Link> links;
    bool named = false;  // links.front() is the named interface
    std::mutex tablesLock;
    std::map<int, std::unique_ptr<NeighbourTable>> tables;  // null: cannot be watched

    NeighbourTable* tableOf(int index) {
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
            state_->named = true;
        } else {
            state_->links.push_back(std::move(link));
        }
    }
}

ArpResolver::~ArpResolver() = default;

std::optional<HardwareAddress> ArpResolver::resolve(const Context& ctx, Ipv4 address) const {
    if (ctx.done()) return std::nullopt;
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
        if (auto known = resolveFromNeighbourTable(ctx, *table, address, state_->since)) return *known;
    }
    if (!packetSocketsRefused.load(std::memory_order_relaxed)) {
        const auto result =
            resolveWithArpRequests(ctx, address, ArpLink{chosen->index, chosen->hardwareAddress, source});
        if (result.outcome == ArpRequestOutcome::Answered) return result.hardwareAddress;
        if (result.outcome == ArpRequestOutcome::Unanswered) return std::nullopt;
        // Refused sends: let the kernel ask instead.
        if (result.outcome == ArpRequestOutcome::Unavailable) packetSocketsRefused.store(true, std::memory_order_relaxed);
    }
    if (!table) return std::nullopt;
    return resolveThroughNeighbourTable(ctx, *table, address, state_->since);
}

void ArpResolver::readTable(const Context& ctx) const {
    if (!state_->named) return;
    if (auto* table = state_->tableOf(state_->links.front().index)) table->readAll(ctx, std::chrono::seconds(1));
}

NeighbourWatch ArpResolver::watch(NewsCallback on) const {
    if (!state_->named) return {};
    auto* table = state_->tableOf(state_->links.front().index);
    if (!table) return {};
    const auto since = state_->since;
    const auto id = table->listen([since, on = std::move(on)](Ipv4 address, const NeighbourTable::Entry& entry) {
        on(address, neighbourNews(entry, since), entry.hardwareAddress);
    });
    return NeighbourWatch([table, id] { table->stopListening(id); });
}

}  // namespace qv::platform
