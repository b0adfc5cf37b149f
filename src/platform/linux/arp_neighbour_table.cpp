#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>

#include "platform/linux/arp_methods.h"

namespace qv::platform {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using netlink::NeighbourState;

// Longer than the kernel's own resolution (3 solicitations, 1 s apart).
constexpr auto kGiveUp = 5s;
// A failure this recent still holds: the kernel has just asked the network.
constexpr auto kRecentFailure = 10s;
// A resolution usually ends within this; past it without news, the table's
// view may have missed the entry (its events are lost in bursts), so it is
// read again.
constexpr auto kNewsExpected = 1s;

// A datagram to the discard port makes the kernel resolve the neighbour.
bool triggerResolution(Ipv4 address) {
    UniqueFd udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!udp) return false;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(9);
    target.sin_addr.s_addr = htonl(address.value);
    const char byte = 0;
    return ::sendto(udp.get(), &byte, 1, 0, reinterpret_cast<sockaddr*>(&target), sizeof target) == 1;
}

// Waits up to kGiveUp for `until`, reading the whole table again once the
// events have been silent for kNewsExpected.
NeighbourTable::Entry waitOrRefresh(const NeighbourTable& table, Ipv4 address,
                                    const std::function<bool(const NeighbourTable::Entry&)>& until) {
    const auto start = Clock::now();
    const auto early = table.waitFor(address, start + kNewsExpected, until);
    if (until(early)) return early;
    table.refresh();
    return table.waitFor(address, start + kGiveUp, until);
}

std::optional<HardwareAddress> outcome(const NeighbourTable::Entry& entry) {
    if (entry.state == NeighbourState::Resolved) return entry.hardwareAddress;
    return std::nullopt;
}

}  // namespace

std::optional<std::optional<HardwareAddress>> resolveFromNeighbourTable(const NeighbourTable& table, Ipv4 address) {
    const auto entry = table.find(address);
    switch (entry.state) {
        case NeighbourState::Resolved:
            return entry.hardwareAddress;
        case NeighbourState::Failed:
            if (Clock::now() - entry.changedAt < kRecentFailure) return std::optional<HardwareAddress>{};
            return std::nullopt;
        case NeighbourState::Resolving: {
            // Someone already asked: wait for the kernel's answer instead of asking again.
            const auto settled = waitOrRefresh(table, address, [](const NeighbourTable::Entry& e) {
                return e.state != NeighbourState::Resolving;
            });
            return outcome(settled);
        }
        case NeighbourState::Absent:
        case NeighbourState::Idle:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<HardwareAddress> resolveThroughNeighbourTable(const NeighbourTable& table, Ipv4 address) {
    const auto before = table.find(address).news;
    if (!triggerResolution(address)) return std::nullopt;
    // The kernel reports a resolution's end (an answer or a failure), not
    // always its start, so wait for news that came after the datagram.
    const auto settled = waitOrRefresh(table, address, [before](const NeighbourTable::Entry& e) {
        return e.state == NeighbourState::Resolved || (e.news > before && e.state == NeighbourState::Failed);
    });
    return outcome(settled);
}

}  // namespace qv::platform
