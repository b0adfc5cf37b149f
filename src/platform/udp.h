#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/ipv4.h"

namespace qv::platform {

// One datagram that arrived; its bytes are in the caller's buffer.
struct UdpDatagram {
    std::size_t size = 0;  // at most the buffer's size: longer datagrams are cut
    Ipv4 sender;
    std::uint16_t senderPort = 0;
};

// A UDP endpoint over IPv4, bound to any local address with a system-chosen
// port. One thread sends and receives; interrupt() may be called from any.
class UdpSocket {
public:
    virtual ~UdpSocket() = default;

    // Sends one datagram to a unicast or multicast address; false when the
    // system refused it.
    virtual bool sendTo(Ipv4 address, std::uint16_t port, std::span<const std::uint8_t> data) = 0;
    // Waits until `deadline` for one datagram; nullopt when the deadline
    // passed (even with datagrams waiting), the socket was interrupted or the
    // receive failed.
    virtual std::optional<UdpDatagram> receive(std::span<std::uint8_t> buffer,
                                               std::chrono::steady_clock::time_point deadline) = 0;
    // Makes the current and every later receive() return nullopt at once.
    virtual void interrupt() = 0;
};

// Multicast leaves with the IP TTL `multicastTtl` (1 to 255) through
// `multicastInterface`, or the system's default interface when that is
// empty. nullptr when the system refused a socket or has no such interface.
std::unique_ptr<UdpSocket> openUdpSocket(int multicastTtl, std::string_view multicastInterface = {});

}  // namespace qv::platform
