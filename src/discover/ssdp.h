#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "discover/hints.h"

namespace qv::discover {

// The search targets of one search, sent in this order.
inline constexpr std::array<std::string_view, 2> ssdpSearchTargets{"ssdp:all", "upnp:rootdevice"};

// Multicasts one M-SEARCH per search target and collects the answers that
// parse, in arrival order (a device may answer several times), until
// `timeout` passes or the context's deadline, whichever is first, whatever
// keeps arriving. Cancelling `ctx` does not end it early. The searches leave
// through `interfaceName` (the system's default when empty). Empty when no
// socket could be opened. Thread-safe.
std::vector<SSDPHint> BrowseSSDP(const qv::Context& ctx, std::chrono::milliseconds timeout,
                                 std::string_view interfaceName = {});

// The longest header line, or folded field value, of an answer that is read:
// no real device comes near it.
inline constexpr std::size_t kMaxSSDPHeaderBytes = 1024;

// Reads a datagram as an HTTP/1.x response (status line, header fields, an
// empty line; a body is ignored) and takes its Server, Location, ST and USN
// fields, named in any letter case (the first of repeated fields; empty when
// missing). nullopt for anything else, such as a NOTIFY or M-SEARCH request,
// and for a response with a header past kMaxSSDPHeaderBytes.
std::optional<SSDPHint> parseSSDPResponse(std::string_view datagram, std::string_view senderIP);

}  // namespace qv::discover
