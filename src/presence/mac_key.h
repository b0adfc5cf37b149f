#pragma once

#include <string>
#include <string_view>

namespace qv::presence {

// The form in which presence and names compare MACs: six lower-case hex pairs
// joined by ":" ("aa:bb:cc:00:11:22"), from any form vendordb reads ("AA-BB-…",
// "aabb.cc00.1122", …). Empty when `mac` is not a MAC address.
std::string macKey(std::string_view mac);

// True for a locally administered address (bit 0x02 of the first octet): the
// private, randomised address phones and laptops use per network. False when
// `mac` is not a MAC address.
bool isRandomizedMac(std::string_view mac);

}  // namespace qv::presence
