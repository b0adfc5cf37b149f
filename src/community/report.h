#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devicekind/kind.h"

namespace qv::community {

// One anonymous signal: which kind of device sits behind a vendor prefix.
struct Report {
    std::string OUI;       // "XX:XX:XX", upper case
    std::string Category;  // "computer", "mobile", "tablet" or "smart_device"
    std::string Source;    // "api", "local_specific" or "local_generic"

    bool operator==(const Report&) const = default;
};

// The signal of one device, or nullopt when its address has no vendor prefix
// or nothing is known about its kind.
std::optional<Report> NewReport(std::string_view mac, std::string_view hostname, std::string_view hint,
                                std::string_view deviceLabel);

// The upper-case "XX:XX:XX" prefix of a MAC text holding exactly twelve
// hexadecimal digits in any notation; nullopt otherwise and for locally
// administered (including randomised) addresses.
std::optional<std::string> ouiOf(std::string_view mac);

// The characters 0-9, A-F and a-f of `mac`, in order.
std::string extractHexOctets(std::string_view mac);

bool isLocallyAdministered(std::uint8_t firstOctet);

std::string_view categoryString(devicekind::Kind kind);

}  // namespace qv::community
