/*
 * Opens ICMP echo sockets and moves packets through them. openIcmpEchoSocket tries an unprivileged
 * datagram socket first and a raw socket second, each optionally bound to a named interface.
 * receive waits up to a timeout for data or a wake-up, then drains every queued packet with its
 * source, TTL and ICMP bytes. interrupt, called from another thread, ends such a wait early
 * through an eventfd.
 */
#include "platform/icmp.h"

#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/linux/fd.h"
#include "platform/linux/interface_binding.h"

namespace qv::platform {

namespace {

class LinuxIcmpSocket final : public IcmpEchoSocket {
public:
    LinuxIcmpSocket(UniqueFd socket, UniqueFd wake, bool raw, std::uint16_t id)
        : socket_(std::move(socket)), wake_(std::move(wake)), raw_(raw), id_(id) {}

    std::uint16_t identifier() const override { return id_; }

    bool send(Ipv4 to, std::span<const std::uint8_t> message) override {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        // Ipv4 holds the address in host order, so it is converted here and converted back with
        // ntohl in receiveOne.
        target.sin_addr.s_addr = htonl(to.value);
        return ::sendto(socket_.get(), message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&target),
                        sizeof target) == static_cast<ssize_t>(message.size());
    }

    std::vector<IcmpPacket> receive(std::chrono::milliseconds timeout) override {
        std::vector<IcmpPacket> packets;
        pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        // A timeout or a poll error returns an empty batch.
        if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return packets;
        // The eventfd counter is reset so the next wait blocks again, and the socket is still
        // drained in case both were ready.
        if (fds[1].revents != 0) {
            std::uint64_t count;
            [[maybe_unused]] auto ignored = ::read(wake_.get(), &count, sizeof count);
        }
        while (auto packet = receiveOne()) packets.push_back(std::move(*packet));
        return packets;
    }

    void interrupt() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(wake_.get(), &one, sizeof one);
    }

private:
    std::optional<IcmpPacket> receiveOne() {
        std::uint8_t buffer[1500];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        iovec iov{buffer, sizeof buffer};
        sockaddr_in from{};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const auto n = ::recvmsg(socket_.get(), &msg, MSG_DONTWAIT);
        // No data (EAGAIN) and errors both give nullopt, which ends the drain loop in receive.
        if (n <= 0) return std::nullopt;

        IcmpPacket packet;
        packet.source = Ipv4{ntohl(from.sin_addr.s_addr)};
        for (auto* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) std::memcpy(&packet.ttl, CMSG_DATA(c), sizeof(int));
        }
        std::size_t offset = 0;
        if (raw_) {  // raw sockets deliver the IP header too
            // A datagram too short for an IP header yields an empty packet rather than nullopt, so
            // draining goes on.
            if (n < 20) return IcmpPacket{};
            // The header length is the low four bits of the first byte in 32-bit words: 0x45 gives
            // 5 × 4 = 20 bytes.
            offset = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
            // Byte 8 of the IP header is its TTL, used when no control message supplied one.
            if (packet.ttl == 0) packet.ttl = buffer[8];
        }
        // A header length that covers the whole datagram leaves the message empty.
        if (static_cast<std::size_t>(n) > offset) packet.message.assign(buffer + offset, buffer + n);
        return packet;
    }

    UniqueFd socket_;
    UniqueFd wake_;
    bool raw_;
    std::uint16_t id_;
};

std::unique_ptr<IcmpEchoSocket> open(int type, std::string_view interfaceName) {
    UniqueFd fd(::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP));
    if (!fd) return nullptr;
    std::optional<Ipv4> localAddress;
    if (!interfaceName.empty()) {
        const auto binding = bindToInterface(fd.get(), interfaceName);
        if (!binding) return nullptr;
        localAddress = *binding;
    }
    // A failed IP_RECVTTL is ignored; raw sockets then take the TTL from the IP header.
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    // A request to an absent host waits in the kernel's neighbour queue,
    // charged to this socket, until ARP gives up (about 3 s). At the sweep's
    // pace that is some 500 requests, more than the default send buffer
    // holds, and a send that finds it full is lost. The kernel caps the size
    // at what the system allows; anything up to that helps.
    const int sendBuffer = 1 << 20;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    const bool raw = type == SOCK_RAW;

    // A raw socket has no port, so the low 16 bits of the process ID serve as the identifier.
    std::uint16_t id = static_cast<std::uint16_t>(::getpid() & 0xFFFF);
    if (!raw) {
        // The kernel puts the endpoint's port into the identifier field and
        // delivers only replies that carry it.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (localAddress) local.sin_addr.s_addr = htonl(localAddress->value);
        socklen_t length = sizeof local;
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
            return nullptr;
        }
        id = ntohs(local.sin_port);
    } else if (localAddress && localAddress->value != 0) {
        // A raw socket is bound only to a nonzero interface address; otherwise it keeps receiving
        // on any local address.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(localAddress->value);
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return nullptr;
    }
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) return nullptr;
    return std::make_unique<LinuxIcmpSocket>(std::move(fd), std::move(wake), raw, id);
}

}  // namespace

std::unique_ptr<IcmpEchoSocket> openIcmpEchoSocket(std::string_view interfaceName) {
    // A datagram ICMP socket needs no privilege where the system allows it; a raw socket usually
    // needs CAP_NET_RAW.
    if (auto datagram = open(SOCK_DGRAM, interfaceName)) return datagram;
    return open(SOCK_RAW, interfaceName);
}

}  // namespace qv::platform
