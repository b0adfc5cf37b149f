#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/ipv4.h"

namespace qv::platform {

using HardwareAddress = std::array<std::uint8_t, 6>;

// Resolves addresses of the local network to their hardware addresses through
// the system's ARP facility, for the length of one sweep: the interface is
// looked up once, and what the system already knows about a neighbour answers
// without asking the network again. Safe to use from many threads at once.
class ArpResolver {
public:
    // Resolves on `interfaceName`; when that is empty or holds no such
    // address, on the first interface whose subnet holds it.
    explicit ArpResolver(std::string_view interfaceName);
    ~ArpResolver();
    ArpResolver(const ArpResolver&) = delete;
    ArpResolver& operator=(const ArpResolver&) = delete;

    // Blocks until the host answers or resolution gives up (a few seconds);
    // nullopt when it did not answer. Our own addresses give our own MAC.
    std::optional<HardwareAddress> resolve(Ipv4 address) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qv::platform
