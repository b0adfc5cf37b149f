#pragma once

#include <array>
#include <chrono>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "discover/hints.h"

namespace qv::discover {

// The service types a browse asks for, in this order.
inline constexpr std::array<std::string_view, 13> mdnsServiceTypes{
    "_googlecast._tcp", "_airplay._tcp", "_raop._tcp", "_spotify-connect._tcp", "_sonos._tcp",
    "_hap._tcp",        "_ipp._tcp",     "_ipps._tcp", "_printer._tcp",         "_smb._tcp",
    "_afpovertcp._tcp", "_workstation._tcp", "_ssh._tcp"};

// Asks the local network once over IPv4 multicast for every type of
// mdnsServiceTypes and collects the answering instances until `timeout`
// passes or `ctx` ends, whatever keeps arriving. One hint per instance of a
// type that has an IPv4 address and answered for itself, in the order they
// were collected; the same device may appear under several types. Empty when
// no socket could be opened. Thread-safe.
// The questions leave through `interfaceName` (the system's default when
// empty).
std::vector<MDNSHint> BrowseMDNS(const qv::Context& ctx, std::chrono::milliseconds timeout,
                                 std::string_view interfaceName = {});

}  // namespace qv::discover
