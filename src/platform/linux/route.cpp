/*
 * Finds the local IPv4 address the kernel would send from to reach `target`. It connects a UDP
 * socket and reads back the address the kernel bound to it.
 */
#include "platform/route.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include <fmt/core.h>

#include "platform/linux/fd.h"

namespace qv::platform {

std::expected<Ipv4, Error> sourceAddressFor(Ipv4 target, std::uint16_t port) {
    const auto where = fmt::format("udp {}:{}", target.toString(), port);
    auto failure = [&](const char* step) {
        return std::unexpected(Error(fmt::format("{} {}: {}", step, where, std::strerror(errno))));
    };
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd) return failure("socket");
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(target.value);
    // Connecting a datagram socket sends nothing. It only makes the kernel choose a route and bind
    // a source address, so an unreachable target fails here with "dial".
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) return failure("dial");
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) return failure("getsockname");
    return Ipv4{ntohl(local.sin_addr.s_addr)};
}

}  // namespace qv::platform
