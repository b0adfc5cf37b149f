#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>

#include "platform/linux/arp_methods.h"
#include "platform/linux/netlink.h"

namespace qv::platform {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Longer than the kernel's own resolution (3 solicitations, 1 s apart).
constexpr auto kGiveUp = 5s;
// An address the kernel does not resolve within this time (not on a local
// link, or our own) never gets an entry.
constexpr auto kNoEntry = 300ms;
// Asks again now and then in case change events were dropped.
constexpr int kRecheckMs = 200;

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

}  // namespace

std::optional<HardwareAddress> resolveThroughNeighbourTable(Ipv4 address, int interfaceIndex) {
    const auto watch = netlink::openNeighbourWatch();
    if (!watch || !triggerResolution(address) || !netlink::requestNeighbour(watch.get(), address, interfaceIndex)) return std::nullopt;

    const auto start = Clock::now();
    auto state = netlink::NeighbourState::Absent;
    while (Clock::now() - start < kGiveUp) {
        pollfd pfd{watch.get(), POLLIN, 0};
        const int ready = ::poll(&pfd, 1, kRecheckMs);
        if (ready > 0) {
            if (auto news = netlink::readNeighbourNews(watch.get(), address)) {
                state = news->state;
                if (state == netlink::NeighbourState::Resolved) return news->hardwareAddress;
                if (state == netlink::NeighbourState::Failed) return std::nullopt;
            }
        } else if (ready == 0) {
            netlink::requestNeighbour(watch.get(), address, interfaceIndex);
        }
        if (state == netlink::NeighbourState::Absent && Clock::now() - start >= kNoEntry) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qv::platform
