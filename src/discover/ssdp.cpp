#include "discover/ssdp.h"

#include <cstdint>
#include <span>
#include <string>

#include "platform/udp.h"

namespace qv::discover {

namespace {

const Ipv4 kGroup = Ipv4::fromBytes({239, 255, 255, 250});
constexpr std::uint16_t kPort = 1900;
constexpr int kTtl = 2;                   // the hop limit UPnP asks of searches
constexpr std::size_t kBufferSize = 8192;
constexpr int kMaxDatagrams = 4096;       // a flood cannot hold the search past this

std::string searchRequest(std::string_view target) {
    std::string text =
        "M-SEARCH * HTTP/1.1\r\n"
        "HOST: 239.255.255.250:1900\r\n"
        "MAN: \"ssdp:discover\"\r\n"
        "MX: 2\r\n"
        "ST: ";
    text += target;
    text += "\r\n\r\n";
    return text;
}

}  // namespace

std::vector<SSDPHint> BrowseSSDP(const qv::Context& ctx, std::chrono::milliseconds timeout,
                                 std::string_view interfaceName) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    if (const auto outer = ctx.deadline(); outer && *outer < deadline) deadline = *outer;

    std::vector<SSDPHint> hints;
    if (ctx.done()) return hints;
    auto socket = platform::openUdpSocket(kTtl, interfaceName);
    if (!socket) return hints;
    // A stopped scan does not wait out the search. Declared after the socket,
    // so it is unregistered before the socket goes.
    const auto stop = ctx.onDone([&socket] { socket->interrupt(); });
    for (const auto target : ssdpSearchTargets) {
        const auto request = searchRequest(target);
        socket->sendTo(kGroup, kPort, {reinterpret_cast<const std::uint8_t*>(request.data()), request.size()});  // failures ignored
    }

    std::string buffer(kBufferSize, '\0');
    for (int i = 0; i < kMaxDatagrams; ++i) {
        const auto datagram =
            socket->receive(std::span(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()), deadline);
        if (!datagram) break;
        auto hint = parseSSDPResponse(std::string_view(buffer).substr(0, datagram->size), datagram->sender.toString());
        if (hint) hints.push_back(std::move(*hint));
    }
    return hints;
}

}  // namespace qv::discover
