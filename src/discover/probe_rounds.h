#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/context.h"

namespace qv::discover {

// Every address gets up to two probes: the sweep, then one more for each
// address that stayed silent, with a longer wait for hosts that answer late.
inline constexpr int probeRounds = 2;
inline constexpr auto secondRoundTimeout = std::chrono::milliseconds(1500);

// How long a round of `probes` takes at most when each waits `wait` and at
// most pingConcurrency run at once.
std::chrono::milliseconds roundTime(std::size_t probes, std::chrono::milliseconds wait);

// Whether a second round over `silent` addresses ends before the context's
// deadline (always, without one); false once the context has ended.
bool secondRoundFits(const Context& ctx, std::size_t silent);

// Whether a sweep of `hosts` addresses can count on a second round: both
// rounds fit even if no address answers. When not (a /16 within a scan's
// deadline), the first round is the last one and counts in full.
bool secondRoundPlanned(const Context& ctx, std::size_t hosts);

// 0, 1, ... count - 1: every host of a sweep, by its index.
std::vector<std::size_t> everyIndex(std::size_t count);

// Reports each address's probe turns, one per round, to onDone: probeRounds
// calls per address in all. A turn that will not be probed (the address has
// answered, or the round is skipped) counts as soon as that is known. Calls
// for different addresses may come from different threads; one address is
// handled by one thread at a time.
class ProbeTurns {
public:
    ProbeTurns(std::size_t hosts, const std::function<void()>& onDone) : closed_(hosts, 0), onDone_(onDone) {}

    // Counts the turns of `host` up to and including round `upTo`.
    void closeUpTo(std::size_t host, int upTo);
    // Counts every turn not counted yet.
    void closeAll();

private:
    std::vector<std::uint8_t> closed_;
    const std::function<void()>& onDone_;
};

}  // namespace qv::discover
