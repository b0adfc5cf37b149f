#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/ipv4.h"
#include "platform/arp.h"

namespace qv::rawscan {

// One host that answered ARP, or whose entry the kernel had confirmed shortly
// before the scan and nothing could check again (ConfirmedBeforeScan set:
// platform::Resolution).
struct Result {
    Ipv4 IP;
    platform::HardwareAddress MAC{};
    std::optional<std::chrono::milliseconds> ConfirmedBeforeScan{};
};

// Called from the probing threads, up to sendARPConcurrency at once.
using ResultCallback = std::function<void(const Result&)>;

// Resolves one address; blocks until it answers, resolution gives up or the
// context ends.
using Resolver = std::function<std::optional<platform::Resolution>(const Context&, Ipv4)>;

inline constexpr int sendARPConcurrency = 32;

// How far a sweep got: a deadline or a stop leaves `probed` below `total`.
struct Coverage {
    std::size_t probed = 0;  // addresses whose probe started (and finished)
    std::size_t total = 0;   // addresses given
};

// Probes every address of `hosts` with at most 32 probes in flight and calls
// `on` for each one that answered. Once the context has ended no further
// probe starts (an ended context probes nothing) and the probes in flight
// stop waiting. Returns when every started probe has finished, with how far the
// sweep got. `resolve` defaults to the system's ARP facility on
// `interfaceName`, set up once per sweep; what the neighbour table learnt
// since `scanStart` (default: the sweep's start) counts without asking again.
std::expected<Coverage, Error> stream(const Context& ctx, std::string_view interfaceName,
                                      const std::vector<Ipv4>& hosts, const ResultCallback& on, Resolver resolve = {},
                                      std::optional<std::chrono::steady_clock::time_point> scanStart = {});

// hostsInCIDR, then stream, in this process (no privileges are needed here).
// A rejected range returns hostsInCIDR's error unchanged.
std::expected<Coverage, Error> StreamElevated(const Context& ctx, std::string_view interfaceName,
                                              std::string_view cidr, const ResultCallback& on,
                                              std::optional<std::chrono::steady_clock::time_point> scanStart = {});

}  // namespace qv::rawscan
