#pragma once

#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

namespace qv::vendordb {

// The MAC addresses written in free text (ARP tables, DHCP leases, logs):
// six two-digit hex groups joined by ":" or "-", or three four-digit groups
// joined by ".". A group run that continues with the same separator on either
// side (a DHCP client id, an IPv6 address) is not a MAC address. Each address
// appears once, as first written, in order of first appearance; the views
// point into `text`. The search stops after `limit` addresses.
std::vector<std::string_view> extractMacs(std::string_view text,
                                          std::size_t limit = std::numeric_limits<std::size_t>::max());

// The most different addresses one extraction request may hold.
inline constexpr std::size_t kMaxExtracted = 1000;

}  // namespace qv::vendordb
