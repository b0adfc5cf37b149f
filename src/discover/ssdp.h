#pragma once

#include <array>
#include <chrono>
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
// `timeout` passes or the context's deadline, whichever is first. Cancelling
// `ctx` does not end it early. Empty when no socket could be opened.
// Thread-safe.
std::vector<SSDPHint> BrowseSSDP(const qv::Context& ctx, std::chrono::milliseconds timeout);

// Reads a datagram as an HTTP/1.x response (status line, header fields, an
// empty line; a body is ignored) and takes its Server, Location, ST and USN
// fields, named in any letter case (the first of repeated fields; empty when
// missing). nullopt for anything else, such as a NOTIFY or M-SEARCH request.
std::optional<SSDPHint> parseSSDPResponse(std::string_view datagram, std::string_view senderIP);

}  // namespace qv::discover
