#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::vendordb {

// A 48-bit MAC address in the low bits, first octet most significant.
using Mac = std::uint64_t;

inline constexpr Mac kMacMask = 0xFFFF'FFFF'FFFFull;

// Reads "aa:bb:cc:dd:ee:ff", "aa-bb-cc-dd-ee-ff", "aabb.ccdd.eeff" or
// "aabbccddeeff", any case, with surrounding white space ignored. One
// separator throughout; nothing else is a MAC address.
std::optional<Mac> parseMac(std::string_view text);

// "AA:BB:CC:DD:EE:FF".
std::string formatMac(Mac mac);

// The first `nibbles` hex digits of `mac`, e.g. 7 -> "20:85:93:B".
std::string formatNibbles(Mac mac, int nibbles);

// Bit 0x02 of the first octet: the address is locally administered.
inline bool isLocallyAdministered(Mac mac) { return (mac >> 40) & 0x02; }
// Bit 0x01 of the first octet: a group (multicast or broadcast) address.
inline bool isGroup(Mac mac) { return (mac >> 40) & 0x01; }

}  // namespace qv::vendordb
