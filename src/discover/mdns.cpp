#include "discover/mdns.h"

#include <cstdint>
#include <string>

#include "discover/mdns_collect.h"
#include "discover/mdns_message.h"
#include "platform/udp.h"

namespace qv::discover {

namespace {

const Ipv4 kGroup = Ipv4::fromBytes({224, 0, 0, 251});
constexpr std::uint16_t kPort = 5353;
constexpr int kTtl = 255;                  // what mDNS receivers expect of every packet
constexpr std::size_t kMaxPacket = 9000;   // the largest mDNS message
constexpr int kMaxDatagrams = 4096;        // a flood cannot hold the browse past this

}  // namespace

std::vector<MDNSHint> BrowseMDNS(const qv::Context& ctx, std::chrono::milliseconds timeout,
                                 std::string_view interfaceName) {
    if (ctx.done()) return {};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto socket = platform::openUdpSocket(kTtl, interfaceName);
    if (!socket) return {};
    // Declared after the socket, so it is unregistered before the socket goes.
    const auto stop = ctx.onDone([&socket] { socket->interrupt(); });

    // Sent from a port other than 5353, each question is a one-shot query:
    // responders answer it by unicast to this socket.
    for (const auto type : mdnsServiceTypes) socket->sendTo(kGroup, kPort, mdnsQuery(std::string(type) + ".local"));

    MDNSCollector collector(mdnsServiceTypes);
    std::vector<std::uint8_t> buffer(kMaxPacket);
    for (int i = 0; i < kMaxDatagrams; ++i) {
        const auto datagram = socket->receive(buffer, deadline);
        if (!datagram) break;
        auto records = parseMDNSResponse({buffer.data(), datagram->size});
        if (records) collector.add(*records, datagram->sender);
    }
    return std::move(collector).finish();
}

}  // namespace qv::discover
