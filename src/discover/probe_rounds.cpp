/*
 * Estimates round times so a sweep can decide whether a second ping round fits the deadline.
 * ProbeTurns turns each host's finished or skipped probe turns into onDone calls, counting each
 * turn once, up to probeRounds per host.
 */
#include "discover/probe_rounds.h"

#include <numeric>

#include "discover/ping.h"

namespace qv::discover {

namespace {

bool endsBeforeDeadline(const Context& ctx, std::chrono::milliseconds duration) {
    // Without a deadline, any duration fits.
    if (ctx.done()) return false;
    const auto deadline = ctx.deadline();
    return !deadline || Context::Clock::now() + duration <= *deadline;
}

}  // namespace

// Probes run in batches of pingConcurrency. For example, 254 probes make 2 batches, so an 800 ms
// wait gives 1600 ms; 0 probes give 0.
std::chrono::milliseconds roundTime(std::size_t probes, std::chrono::milliseconds wait) {
    const auto batches = (probes + pingConcurrency - 1) / pingConcurrency;
    return wait * static_cast<long long>(batches);
}

bool secondRoundFits(const Context& ctx, std::size_t silent) {
    return endsBeforeDeadline(ctx, roundTime(silent, secondRoundTimeout));
}

bool secondRoundPlanned(const Context& ctx, std::size_t hosts) {
    // Sums both rounds over every host, as if none answered: 254 hosts need 1600 + 3000 ms.
    return endsBeforeDeadline(ctx, roundTime(hosts, pingTimeout) + roundTime(hosts, secondRoundTimeout));
}

std::vector<std::size_t> everyIndex(std::size_t count) {
    std::vector<std::size_t> indices(count);
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

void ProbeTurns::closeUpTo(std::size_t host, int upTo) {
    // closed_ only grows, so a repeated or lower upTo adds no call.
    for (; closed_[host] < upTo; ++closed_[host]) {
        if (onDone_) onDone_();
    }
}

void ProbeTurns::closeAll() {
    for (std::size_t host = 0; host < closed_.size(); ++host) closeUpTo(host, probeRounds);
}

}  // namespace qv::discover
