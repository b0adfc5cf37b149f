#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv {

// An IPv4 address; `value` is in host byte order (10.0.0.1 is 0x0A000001).
struct Ipv4 {
    std::uint32_t value = 0;

    static Ipv4 fromBytes(std::array<std::uint8_t, 4> bytes);
    // Strict dotted-decimal: four parts of 0-255, no leading zeros.
    static std::optional<Ipv4> parse(std::string_view text);

    std::array<std::uint8_t, 4> bytes() const;
    std::string toString() const;

    auto operator<=>(const Ipv4&) const = default;
};

// An address with a prefix length, as written "10.0.0.7/24" or "fe80::1/64".
struct IpPrefix {
    bool isIPv4 = false;
    Ipv4 address;        // meaningful only when isIPv4
    int prefixLength = 0;
    int maskBits = 0;    // 32 for IPv4, 128 for IPv6
};

// Parses CIDR text; the error reads "invalid CIDR address: <text>".
std::expected<IpPrefix, Error> parseCIDR(std::string_view text);

// The network mask of an IPv4 prefix length (0 to 32) as a host-order value.
std::uint32_t maskOf(int prefixLength);

// The host addresses of `address`/`prefixLength`: network + 1 to broadcast - 1,
// ascending. Empty unless the host part has 1 to 16 bits (/16 to /31).
std::vector<Ipv4> hostAddresses(Ipv4 address, int prefixLength);

// Six (or any number of) bytes as lower-case hex pairs joined by ":".
std::string formatMAC(std::span<const std::uint8_t> bytes);

}  // namespace qv
