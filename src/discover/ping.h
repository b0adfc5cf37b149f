#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/ipv4.h"

namespace qv::discover {

inline constexpr int pingConcurrency = 128;
inline constexpr int nameConcurrency = 16;
inline constexpr auto pingTimeout = std::chrono::milliseconds(800);

using AliveCallback = std::function<void(Ipv4 host, int ttl)>;
using ProbeDoneCallback = std::function<void()>;
// Whether a host that stayed silent in the first round is worth a second
// echo request; without one, every silent host is.
using SecondRoundFilter = std::function<bool(Ipv4 host)>;

// Pings every host, then once more each host that has not answered and that
// `worthAsking` lets through, with secondRoundTimeout as that round's wait
// (probe_rounds.h): onAlive(host, ttl)
// once per host that answered, in either round (at most 16 at once), and
// onDone() once per host and round, probeRounds times per host in all.
// Uses ICMP echo, or the system ping command when no ICMP endpoint opens.
// The second round is left out when it would not end before the context's
// deadline. Returns when every probe has finished and every callback has
// returned; when the context ends, pending probes stop at once and the
// onDone calls still come for every host. Echo requests, from the socket or
// the ping command, go through `interfaceName` when one is given
// (platform::openIcmpEchoSocket, platform::pingCommand). An error when the
// ping command, in place of the socket, failed for every address it tried:
// nothing was asked, so the silence says nothing.
std::expected<void, Error> SweepAliveStream(const Context& ctx, const std::vector<Ipv4>& hosts,
                                            const AliveCallback& onAlive, const ProbeDoneCallback& onDone = {},
                                            std::string_view interfaceName = {},
                                            const SecondRoundFilter& worthAsking = {});

// The two methods; the ICMP one returns false when its endpoint won't open.
bool sweepAliveStreamICMP(const Context& ctx, const std::vector<Ipv4>& hosts, const AliveCallback& onAlive,
                          const ProbeDoneCallback& onDone, std::string_view interfaceName = {},
                          const SecondRoundFilter& worthAsking = {});
std::expected<void, Error> sweepAliveStreamExec(const Context& ctx, const std::vector<Ipv4>& hosts,
                                                const AliveCallback& onAlive, const ProbeDoneCallback& onDone,
                                                std::string_view interfaceName = {},
                                                const SecondRoundFilter& worthAsking = {});

// "Linux/macOS/Unix (TTL 64)", "Windows (TTL 128)", "network device (TTL 255)",
// or empty for 0 or less.
std::string ttlOSHint(int ttl);

// The TTL in ping output ("ttl=64", "TTL: 128", any case); 0 when absent.
int parsePingTTL(std::string_view output);

}  // namespace qv::discover
