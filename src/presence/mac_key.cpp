/*
 * Reduces MAC text to one comparable key and tests its locally administered bit, both through
 * vendordb's parser.
 */
#include "presence/mac_key.h"

#include <array>
#include <cstdint>

#include "base/ipv4.h"
#include "vendordb/mac_address.h"

namespace qv::presence {

std::string macKey(std::string_view mac) {
    const auto parsed = vendordb::parseMac(mac);
    if (!parsed) return {};
    std::array<std::uint8_t, 6> bytes{};
    // Takes the octets from high to low: byte 0 is bits 47–40 (shift 40) and byte 5 is bits 7–0
    // (shift 0).
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(*parsed >> (40 - 8 * i));
    return formatMAC(bytes);
}

bool isRandomizedMac(std::string_view mac) {
    const auto parsed = vendordb::parseMac(mac);
    return parsed && vendordb::isLocallyAdministered(*parsed);
}

}  // namespace qv::presence
