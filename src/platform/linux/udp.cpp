/*
 * Implements the IPv4 UDP endpoint over a non-blocking Linux socket bound to any address and a
 * system-chosen port, with the multicast TTL and an optional outgoing interface set when it opens.
 * Receiving pairs the socket with a SocketWaiter: receive waits on it for readability and then
 * reads without blocking, and interrupt wakes the waiter so that the current and later waits end.
 */
#include "platform/udp.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "platform/linux/fd.h"
#include "platform/socket_wait.h"

namespace qv::platform {

namespace {

class LinuxUdpSocket final : public UdpSocket {
public:
    LinuxUdpSocket(UniqueFd socket, std::unique_ptr<SocketWaiter> waiter)
        : socket_(std::move(socket)), waiter_(std::move(waiter)) {}

    bool sendTo(Ipv4 address, std::uint16_t port, std::span<const std::uint8_t> data) override {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(address.value);
        target.sin_port = htons(port);
        // Succeeds only when the whole datagram went out in one sendto; a shorter count or -1 both
        // give false.
        return ::sendto(socket_.get(), data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&target),
                        sizeof target) == static_cast<ssize_t>(data.size());
    }

    std::optional<UdpDatagram> receive(std::span<std::uint8_t> buffer,
                                       std::chrono::steady_clock::time_point deadline) override {
        const SocketInterest interest{socket_.get(), true, false};
        // A readable socket may still have nothing to give (a datagram with a
        // bad checksum is dropped late), so wait again until the deadline.
        // Past the deadline nothing is read, however much keeps arriving.
        while (waiter_->wait({&interest, 1}, deadline).front().readable &&
               std::chrono::steady_clock::now() < deadline) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            // MSG_DONTWAIT makes a readiness that turns out empty yield EAGAIN instead of blocking
            // past the deadline; the loop then waits again.
            const auto n = ::recvfrom(socket_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&from), &length);
            if (n >= 0) return UdpDatagram{static_cast<std::size_t>(n), Ipv4{ntohl(from.sin_addr.s_addr)}, ntohs(from.sin_port)};
            // Other errors end the receive with nullopt; EAGAIN, EWOULDBLOCK and EINTR retry while
            // time remains.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
        }
        return std::nullopt;
    }

    void interrupt() override { waiter_->wake(); }

private:
    UniqueFd socket_;
    std::unique_ptr<SocketWaiter> waiter_;
};

}  // namespace

std::unique_ptr<UdpSocket> openUdpSocket(int multicastTtl, std::string_view multicastInterface) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP));
    if (!fd) return nullptr;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // The zeroed address binds INADDR_ANY with port 0, so the system picks the port.
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return nullptr;
    const int ttl = multicastTtl;
    if (::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0) return nullptr;
    if (!multicastInterface.empty()) {
        // By index: the interface may share its subnet, or lack an address.
        ip_mreqn via{};
        // if_nametoindex gives 0 for an unknown name, which fails the whole opening rather than
        // falling back to the default interface.
        via.imr_ifindex = static_cast<int>(::if_nametoindex(std::string(multicastInterface).c_str()));
        if (via.imr_ifindex == 0 ||
            ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via) != 0) {
            return nullptr;
        }
    }
    auto waiter = openSocketWaiter();
    if (!waiter) return nullptr;
    return std::make_unique<LinuxUdpSocket>(std::move(fd), std::move(waiter));
}

}  // namespace qv::platform
