#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/ipv4.h"

namespace qv::platform {

struct InterfaceAddress {
    Ipv4 address;
    int prefixLength = 0;
};

struct NetworkInterface {
    std::string name;
    bool up = false;
    bool loopback = false;
    std::vector<std::uint8_t> hardwareAddress;  // empty when the interface has none
    std::vector<InterfaceAddress> ipv4Addresses;  // in the system's order
};

// The system's network interfaces in a stable order (by interface index).
std::expected<std::vector<NetworkInterface>, Error> listInterfaces();

}  // namespace qv::platform
