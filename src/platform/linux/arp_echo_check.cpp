#include <atomic>
#include <chrono>
#include <cstdint>

#include "base/icmp_echo.h"
#include "platform/icmp.h"
#include "platform/linux/arp_methods.h"

namespace qv::platform {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// As the scan's sweep asks: two requests, each awaited 800 ms.
constexpr int kEchoTries = 2;
constexpr auto kEchoWait = 800ms;
// A request the system refuses (a full queue) is tried again this often.
constexpr int kSendTries = 5;
constexpr auto kSendRetryGap = 20ms;

// Raw sockets of one process share an identifier: the sequence number tells
// their checks apart, and the upper half keeps them clear of a sweep's, which
// count hosts from 0.
std::atomic<std::uint16_t> nextSequence{0};
std::uint16_t takeSequence() { return static_cast<std::uint16_t>(0x8000 | nextSequence.fetch_add(1)); }

// Sends one echo request, retrying a refused send; when it left, or nullopt.
std::optional<Clock::time_point> sendEcho(const Context& ctx, IcmpEchoSocket& socket, Ipv4 address,
                                          std::uint16_t sequence) {
    for (int attempt = 0; attempt < kSendTries; ++attempt) {
        const auto at = Clock::now();
        if (socket.send(address, echoRequest(socket.identifier(), sequence))) return at;
        if (ctx.waitFor(kSendRetryGap)) break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<HardwareAddress> confirmByEcho(const Context& ctx, const NeighbourTable& table, Ipv4 address,
                                             std::string_view interfaceName) {
    const auto socket = openIcmpEchoSocket(interfaceName);
    if (!socket || ctx.done()) return std::nullopt;
    const auto interrupt = ctx.onDone([&socket] { socket->interrupt(); });
    for (int attempt = 0; attempt < kEchoTries && !ctx.done(); ++attempt) {
        const auto sequence = takeSequence();
        const auto sentAt = sendEcho(ctx, *socket, address, sequence);
        if (!sentAt) return std::nullopt;
        for (auto left = kEchoWait; left > 0ms && !ctx.done();
             left = std::chrono::ceil<std::chrono::milliseconds>(*sentAt + kEchoWait - Clock::now())) {
            for (const auto& packet : socket->receive(left)) {
                if (packet.source != address || echoReplySequence(packet.message, socket->identifier()) != sequence) {
                    continue;
                }
                // The reply came back through the MAC the entry held when the
                // request left; one it took later is not proven.
                const auto entry = table.find(address);
                if (entry.state == netlink::NeighbourState::Resolved && entry.addressSince <= *sentAt) {
                    return entry.hardwareAddress;
                }
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

}  // namespace qv::platform
