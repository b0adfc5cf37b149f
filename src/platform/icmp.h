#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/ipv4.h"

namespace qv::platform {

// One ICMP message that arrived, without its IP header.
struct IcmpPacket {
    std::vector<std::uint8_t> message;
    Ipv4 source;  // who sent it
    int ttl = 0;  // the IP TTL of the packet; 0 when the system did not say
};

// An ICMP echo endpoint for IPv4. One thread sends and waits; interrupt() may
// be called from any thread.
class IcmpEchoSocket {
public:
    virtual ~IcmpEchoSocket() = default;

    // The echo identifier our requests carry and our replies must match.
    virtual std::uint16_t identifier() const = 0;
    // Sends a complete ICMP message; false when the system refused it.
    virtual bool send(Ipv4 to, std::span<const std::uint8_t> message) = 0;
    // Waits up to `timeout` for packets (or an interrupt) and returns those
    // that arrived; never blocks once something is there.
    virtual std::vector<IcmpPacket> receive(std::chrono::milliseconds timeout) = 0;
    virtual void interrupt() = 0;
};

// An unprivileged datagram ICMP endpoint where the system allows one, else a
// raw one where the process is privileged, else nullptr. With an
// `interfaceName`, requests leave and replies arrive through that interface
// only, also when another one is on the same subnet: the socket is bound to
// the device where the system allows that, else to the interface's own IPv4
// address when the system's route to its subnet leaves from that address;
// nullptr when neither holds.
std::unique_ptr<IcmpEchoSocket> openIcmpEchoSocket(std::string_view interfaceName = {});

}  // namespace qv::platform
