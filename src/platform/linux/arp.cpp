#include "platform/arp.h"

#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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
    std::string name;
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

// The address of `link` on the subnet that holds `address`.
std::optional<Ipv4> sourceOn(const Link& link, Ipv4 address) {
    for (const auto& ip : link.addresses) {
        if (contains(ip, address)) return ip.address;
    }
    return std::nullopt;
}

// At most this many of our own ARP requests wait for their answer at once.
constexpr std::size_t kAskConcurrency = 32;

// An entry the kernel holds REACHABLE from before `since`, which it will not
// check until that lapses: its device answered within the reachable time, so
// it is passed on, marked as not checked again.
std::optional<Resolution> unchecked(const NeighbourTable::Entry& entry, NeighbourTable::Clock::time_point since) {
    if (entry.state != netlink::NeighbourState::Resolved || !entry.reachable || entry.permanent ||
        entry.answeredSince(since)) {
        return std::nullopt;
    }
    return Resolution{entry.hardwareAddress, std::chrono::floor<std::chrono::milliseconds>(since - entry.confirmedAt)};
}

}  // namespace

struct ArpResolver::State {
    Clock::time_point since;
    // Ethernet-like interfaces, the scanned one first.
    std::vector<Link> links;
    bool named = false;  // links.front() is the named interface
    std::mutex tablesLock;
    std::map<int, std::unique_ptr<NeighbourTable>> tables;  // null: cannot be watched

    // A table that could not be read because `ctx` ended is tried again by
    // the next caller.
    NeighbourTable* tableOf(const Context& ctx, int index) {
        std::lock_guard guard(tablesLock);
        if (const auto it = tables.find(index); it != tables.end()) return it->second.get();
        auto table = NeighbourTable::open(ctx, index);
        if (!table && ctx.done()) return nullptr;
        return tables.emplace(index, std::move(table)).first->second.get();
    }

    std::optional<Resolution> resolve(const Context& ctx, Ipv4 address, bool answered);
};

ArpResolver::ArpResolver(std::string_view interfaceName, Clock::time_point since) : state_(std::make_unique<State>()) {
    state_->since = since;
    auto interfaces = listInterfaces();
    if (!interfaces) return;
    for (const auto& iface : *interfaces) {
        if (iface.hardwareAddress.size() != 6) continue;
        Link link;
        link.name = iface.name;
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

std::optional<Resolution> ArpResolver::resolve(const Context& ctx, Ipv4 address) const {
    return state_->resolve(ctx, address, false);
}

std::optional<HardwareAddress> ArpResolver::resolveAnswered(const Context& ctx, Ipv4 address) const {
    const auto found = state_->resolve(ctx, address, true);
    if (!found) return std::nullopt;
    return found->hardwareAddress;
}

std::optional<Resolution> ArpResolver::State::resolve(const Context& ctx, Ipv4 address, bool answered) {
    if (ctx.done()) return std::nullopt;
    const Link* chosen = nullptr;
    Ipv4 source;
    for (const auto& link : links) {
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

    const auto* table = tableOf(ctx, chosen->index);
    if (table) {
        // A host that answered our echo request was reached through its
        // entry: the kernel sent the request to the hardware address the
        // entry held. Where the address has passed to another device, that
        // device has another MAC and never receives a frame sent to the old
        // one (its NIC filters unicast to other MACs, and Linux drops such
        // frames even in promiscuous mode), and the old device, if still
        // there, no longer answers for the address: no reply comes back
        // through a stale entry of a re-used address. So the answer confirms
        // the MAC the entry held when the request left, which is the one it
        // holds now if it took it before the table was first read (before any
        // request of the sweep); one that changed later is asked as any other.
        // Only a device that accepts frames for any MAC would be shown with
        // the previous holder's.
        const auto entry = table->find(address);
        if (answered && entry.state == netlink::NeighbourState::Resolved && entry.addressSince < since) {
            return entry.hardwareAddress;
        }
        if (auto known = resolveFromNeighbourTable(ctx, *table, address, since)) return *known;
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
    // The kernel probes no REACHABLE entry: waiting for its check of one from
    // before the sweep would take some 9 s for nothing. An echo reply through
    // it proves its MAC, as for a host that answered the scan's (above);
    // without one (the device may ignore ping) the kernel's own recent
    // confirmation is all there is, and is passed on as such.
    auto entry = table->find(address);
    if (entry.trustedSince(since)) return entry.hardwareAddress;
    if (unchecked(entry, since)) {
        if (auto confirmed = confirmByEcho(ctx, *table, address, chosen->name)) return *confirmed;
        if (ctx.done()) return std::nullopt;
        entry = table->find(address);
        if (entry.trustedSince(since)) return entry.hardwareAddress;
        if (auto held = unchecked(entry, since)) return held;
    }
    return resolveThroughNeighbourTable(ctx, *table, address, since);
}

void ArpResolver::confirmKnown(const Context& ctx, const std::vector<Ipv4>& addresses, const AnsweredCallback& on) const {
    if (!state_->named || ctx.done()) return;
    const auto& link = state_->links.front();
    auto* table = state_->tableOf(ctx, link.index);
    if (!table) return;
    // Events report neither a stale entry's check starting nor its time: a
    // read shows both.
    table->readAll(ctx, std::chrono::seconds(1));
    std::vector<Ipv4> known;
    // What the kernel held REACHABLE at this read: reported as such unless
    // checked meanwhile, also once it has lapsed to STALE with nothing asked.
    std::map<std::uint32_t, Resolution> heldAtRead;
    for (const auto address : addresses) {
        const auto entry = table->find(address);
        if (entry.state != netlink::NeighbourState::Resolved || entry.answeredSince(state_->since)) continue;
        known.push_back(address);
        if (auto held = unchecked(entry, state_->since)) heldAtRead.emplace(address.value, *held);
    }
    if (known.empty()) return;

    if (!packetSocketsRefused.load(std::memory_order_relaxed)) {
        std::mutex unaskedLock;
        std::vector<Ipv4> unasked;  // no request could be sent
        std::atomic<std::size_t> next{0};
        auto ask = [&] {
            for (auto i = next.fetch_add(1); i < known.size() && !ctx.done(); i = next.fetch_add(1)) {
                const auto source = sourceOn(link, known[i]);
                if (!source) continue;
                const auto result = resolveWithArpRequests(ctx, known[i], ArpLink{link.index, link.hardwareAddress, *source});
                if (result.outcome == ArpRequestOutcome::Answered) on(known[i], Resolution{result.hardwareAddress});
                if (result.outcome == ArpRequestOutcome::Unavailable) packetSocketsRefused.store(true, std::memory_order_relaxed);
                if (result.outcome == ArpRequestOutcome::Unavailable || result.outcome == ArpRequestOutcome::NotSent) {
                    std::lock_guard guard(unaskedLock);
                    unasked.push_back(known[i]);
                }
            }
        };
        {
            std::vector<std::jthread> asking;
            for (std::size_t i = 0; i < std::min(known.size(), kAskConcurrency); ++i) asking.emplace_back(ask);
        }
        known = std::move(unasked);
    }
    // An entry whose reachable time ran out after the sweep's last packet
    // went through it is STALE with no check under way: start one.
    std::set<std::uint32_t> checksStarted;
    for (const auto address : known) {
        if (ctx.done()) return;
        const auto entry = table->find(address);
        if (entry.state == netlink::NeighbourState::Resolved && !entry.reachable && !entry.permanent &&
            entry.probeDue == NeighbourTable::Clock::time_point{} && triggerResolution(ctx, *table, address)) {
            checksStarted.insert(address.value);
        }
    }
    // The kernel reports no check's start: a read shows when it is due.
    if (!checksStarted.empty()) table->readAll(ctx, std::chrono::seconds(1));
    awaitStaleChecks(ctx, *table, known, state_->since,
                     [&](Ipv4 address, const HardwareAddress& mac) { on(address, Resolution{mac}); });
    // What no ARP request of ours could ask and the kernel did not check: the
    // kernel's recent confirmation, which is all there is. One that lapsed
    // after the read counts as read, unless a check of it began or its MAC
    // changed: a check unanswered is no confirmation.
    for (const auto address : known) {
        if (ctx.done()) return;
        const auto entry = table->find(address);
        if (entry.state != netlink::NeighbourState::Resolved || entry.answeredSince(state_->since)) continue;
        auto held = unchecked(entry, state_->since);
        const auto atRead = heldAtRead.find(address.value);
        if (!held && atRead != heldAtRead.end() && !checksStarted.contains(address.value) &&
            entry.probeDue == NeighbourTable::Clock::time_point{} &&
            entry.hardwareAddress == atRead->second.hardwareAddress) {
            held = atRead->second;
        }
        if (held) on(address, *held);
    }
}

void ArpResolver::readTable(const Context& ctx) const {
    if (!state_->named) return;
    if (auto* table = state_->tableOf(ctx, state_->links.front().index)) table->readAll(ctx, std::chrono::seconds(1));
}

NeighbourWatch ArpResolver::watch(const Context& ctx, NewsCallback on) const {
    if (!state_->named) return {};
    auto* table = state_->tableOf(ctx, state_->links.front().index);
    if (!table) return {};
    const auto since = state_->since;
    const auto id = table->listen([since, on = std::move(on)](Ipv4 address, const NeighbourTable::Entry& entry) {
        on(address, neighbourNews(entry, since), entry.hardwareAddress);
    });
    return NeighbourWatch([table, id] { table->stopListening(id); });
}

}  // namespace qv::platform
