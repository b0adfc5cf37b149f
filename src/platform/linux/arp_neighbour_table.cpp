#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <functional>

#include "platform/linux/arp_methods.h"
#include "platform/linux/interface_binding.h"

namespace qv::platform {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using netlink::NeighbourState;

// Longer than the kernel's own resolution of a new entry (3 solicitations,
// 1 s apart).
constexpr auto kGiveUp = 5s;
// Longer than the kernel's check of a stale entry: 5 s before the first
// probe, then 3 unicast probes 1 s apart.
constexpr auto kStaleGiveUp = 9500ms;
// A resolution usually ends within this; past it without news, the table's
// view may have missed the entry (its events are lost in bursts), so it is
// read again.
constexpr auto kNewsExpected = 1s;
// A datagram the system refuses (a full queue) is tried again this often.
constexpr int kSendTries = 5;
constexpr auto kSendRetryGap = 20ms;


// Waits up to `giveUp` for `until`, reading the whole table again once the
// events have been silent for kNewsExpected.
NeighbourTable::Entry waitOrRefresh(const Context& ctx, const NeighbourTable& table, Ipv4 address,
                                    Clock::duration giveUp,
                                    const std::function<bool(const NeighbourTable::Entry&)>& until) {
    const auto start = Clock::now();
    const auto early = table.waitFor(ctx, address, start + kNewsExpected, until);
    if (until(early) || ctx.done()) return early;
    table.refresh();
    return table.waitFor(ctx, address, start + giveUp, until);
}

}  // namespace

// Unbound, the datagram would leave through whichever interface the routes
// prefer, and the answer would land in another table.
bool triggerResolution(const Context& ctx, const NeighbourTable& table, Ipv4 address) {
    UniqueFd udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!udp) return false;
    char name[IF_NAMESIZE];
    if (::if_indextoname(static_cast<unsigned>(table.interfaceIndex()), name) == nullptr) return false;
    const auto local = bindToInterface(udp.get(), name);
    if (!local) return false;
    if (local->value != 0) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(local->value);
        if (::bind(udp.get(), reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return false;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(9);
    target.sin_addr.s_addr = htonl(address.value);
    const char byte = 0;
    for (int attempt = 0; attempt < kSendTries; ++attempt) {
        if (::sendto(udp.get(), &byte, 1, 0, reinterpret_cast<sockaddr*>(&target), sizeof target) == 1) return true;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS && errno != ENOMEM) return false;
        if (ctx.waitFor(kSendRetryGap)) return false;
    }
    return false;
}

std::optional<std::optional<HardwareAddress>> resolveFromNeighbourTable(const Context& ctx, const NeighbourTable& table,
                                                                        Ipv4 address, Clock::time_point since) {
    const auto entry = table.find(address);
    switch (entry.state) {
        case NeighbourState::Resolved:
            if (entry.trustedSince(since)) return entry.hardwareAddress;
            return std::nullopt;
        case NeighbourState::Failed:
            // Only the kernel's asking during this scan tells: a device away
            // then may be back now.
            if (entry.changedAt >= since) return std::optional<HardwareAddress>{};
            return std::nullopt;
        case NeighbourState::Resolving: {
            // Someone already asked: wait for the kernel's answer instead of asking again.
            const auto settled = waitOrRefresh(ctx, table, address, kGiveUp, [](const NeighbourTable::Entry& e) {
                return e.state != NeighbourState::Resolving;
            });
            if (settled.trustedSince(since)) return settled.hardwareAddress;
            return std::optional<HardwareAddress>{};
        }
        case NeighbourState::Absent:
        case NeighbourState::Idle:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<HardwareAddress> resolveThroughNeighbourTable(const Context& ctx, const NeighbourTable& table,
                                                            Ipv4 address, Clock::time_point since) {
    auto before = table.find(address);
    // A stale entry is checked by unicast to the hardware address it holds,
    // after a delay. That check ends in an answer, in a failure (the address
    // may have passed to another device: a second datagram makes the kernel
    // ask by broadcast), or, when the device now at the address asks for
    // ours meanwhile, with the entry holding that device's MAC, stale again
    // and no longer checked (a second datagram makes the kernel check it).
    for (int pass = 0; pass < 2; ++pass) {
        if (!triggerResolution(ctx, table, address)) return std::nullopt;
        const bool stale = before.state == NeighbourState::Resolved;
        // The kernel reports a resolution's end (an answer or a failure), not
        // always its start, so wait for news that came after the datagram.
        auto ended = [&](const NeighbourTable::Entry& e) {
            return e.news > before.news &&
                   (e.state == NeighbourState::Failed ||
                    (e.state == NeighbourState::Resolved && e.hardwareAddress != before.hardwareAddress));
        };
        const auto settled = waitOrRefresh(ctx, table, address, stale ? kStaleGiveUp : kGiveUp,
                                           [&](const NeighbourTable::Entry& e) {
                                               return e.answeredSince(since) || ended(e);
                                           });
        if (settled.answeredSince(since)) return settled.hardwareAddress;
        if (ctx.done() || !ended(settled)) return std::nullopt;
        // A new entry's resolution asked by broadcast already.
        if (!stale && settled.state == NeighbourState::Failed) return std::nullopt;
        before = settled;
    }
    return std::nullopt;
}

}  // namespace qv::platform
