/*
 * Checks which hosts are alive by running the system ping command once per host, and
 * SweepAliveStream uses this when no ICMP endpoint opens. Each round spreads its host indices over
 * up to pingConcurrency threads, which take the next index from a shared counter. ProbeTurns turns
 * each finished probe into onDone calls. A second, longer round asks only the silent hosts, and
 * only when both rounds fit the deadline. parsePingTTL reads a reply's TTL, and ttlOSHint turns
 * that TTL into a guess.
 */
#include "discover/ping.h"

#include <atomic>
#include <charconv>
#include <semaphore>
#include <thread>

#include <fmt/core.h>

#include "discover/probe_rounds.h"
#include "platform/process.h"

namespace qv::discover {

std::expected<void, Error> sweepAliveStreamExec(const Context& ctx, const std::vector<Ipv4>& hosts,
                                                const AliveCallback& onAlive, const ProbeDoneCallback& onDone,
                                                std::string_view interfaceName, const SecondRoundFilter& worthAsking) {
    // At most nameConcurrency onAlive calls run at once, while the other probe threads keep
    // pinging.
    std::counting_semaphore<nameConcurrency> nameSlots(nameConcurrency);
    ProbeTurns turns(hosts.size(), onDone);
    // One byte per host, written only by the thread probing that index; rounds run one after the
    // other.
    std::vector<std::uint8_t> answered(hosts.size(), 0);
    // ping exits 1 when no reply came and 2 on an error of its own (no such
    // interface, no permission): only the first says the host is silent.
    std::atomic<std::size_t> verdicts{0}, failures{0};
    // closes is the round up to which a silent host's turns are counted. It is 1 when a second
    // round may still ask the host, and probeRounds when this round is its last.
    auto round = [&](const std::vector<std::size_t>& indices, std::chrono::milliseconds wait, int closes) {
        std::atomic<std::size_t> next{0};
        auto probeLoop = [&] {
            for (auto n = next.fetch_add(1); n < indices.size(); n = next.fetch_add(1)) {
                const auto i = indices[n];
                // The process's own start and end get a little time beyond the wait.
                const auto probeCtx = ctx.withTimeout(wait + std::chrono::milliseconds(200));
                const auto outcome = platform::runProcess(probeCtx, platform::pingCommand(hosts[i], wait, interfaceName));
                const bool verdict = outcome.exitedNormally && (outcome.exitStatus == 0 || outcome.exitStatus == 1);
                if (verdict) ++verdicts;
                else if (!probeCtx.done()) ++failures;
                if (outcome.exitedNormally && outcome.exitStatus == 0) {
                    answered[i] = 1;
                    nameSlots.acquire();
                    onAlive(hosts[i], parsePingTTL(outcome.output));
                    nameSlots.release();
                }
                // A host that answered closes both its turns at once, because it is never asked
                // again.
                turns.closeUpTo(i, answered[i] ? probeRounds : closes);
            }
        };
        std::vector<std::jthread> probes;
        const auto count = std::min<std::size_t>(pingConcurrency, indices.size());
        // The threads are joined when probes leaves scope, so round returns only after every probe
        // and callback has finished. An empty index list starts no thread.
        for (std::size_t t = 0; t < count; ++t) probes.emplace_back(probeLoop);
    };

    const bool planned = secondRoundPlanned(ctx, hosts.size());
    round(everyIndex(hosts.size()), pingTimeout, planned ? 1 : probeRounds);
    if (planned && !ctx.done()) {
        std::vector<std::size_t> silent;
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            if (!answered[i] && (!worthAsking || worthAsking(hosts[i]))) silent.push_back(i);
        }
        // This is checked again with the real silent count, which can be smaller than the full
        // host count. When the round does not fit, closeAll below counts the skipped turns.
        if (secondRoundFits(ctx, silent.size())) round(silent, secondRoundTimeout, probeRounds);
    }
    // Counts the turns left open by a skipped or stopped second round, so that each host gets
    // probeRounds onDone calls.
    turns.closeAll();
    // The error comes only when no run gave a verdict and at least one failed. Three runs that all
    // exit 2 give it, but one exit 1 among them does not. An empty host list succeeds.
    if (verdicts == 0 && failures > 0) {
        return std::unexpected(Error(fmt::format("discover: the ping command failed for all {} addresses it tried"
                                                 " (no ICMP socket could be opened either)",
                                                 failures.load())));
    }
    return {};
}

std::expected<void, Error> SweepAliveStream(const Context& ctx, const std::vector<Ipv4>& hosts,
                                            const AliveCallback& onAlive, const ProbeDoneCallback& onDone,
                                            std::string_view interfaceName, const SecondRoundFilter& worthAsking) {
    // A false result means the ICMP endpoint would not open, and the ping command does the sweep
    // instead.
    if (sweepAliveStreamICMP(ctx, hosts, onAlive, onDone, interfaceName, worthAsking)) return {};
    return sweepAliveStreamExec(ctx, hosts, onAlive, onDone, interfaceName, worthAsking);
}

std::string ttlOSHint(int ttl) {
    if (ttl <= 0) return "";
    // For example, TTL 57 falls in the first range, TTL 120 in the second and TTL 250 in the last.
    const char* guess = ttl <= 64 ? "Linux/macOS/Unix" : ttl <= 128 ? "Windows" : "network device";
    return fmt::format("{} (TTL {})", guess, ttl);
}

int parsePingTTL(std::string_view output) {
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    // The bound at + 3 < size keeps the byte after "ttl" in range.
    for (std::size_t at = 0; at + 3 < output.size(); ++at) {
        if (lower(output[at]) != 't' || lower(output[at + 1]) != 't' || lower(output[at + 2]) != 'l') continue;
        std::size_t pos = at + 3;
        if (output[pos] != '=' && output[pos] != ':') continue;
        ++pos;
        while (pos < output.size() && isSpace(output[pos])) ++pos;
        const auto digitsStart = pos;
        while (pos < output.size() && output[pos] >= '0' && output[pos] <= '9') ++pos;
        // A label with no digits, as in "ttl=x", does not end the search; the rest of the text is
        // still scanned.
        if (pos == digitsStart) continue;
        int ttl = 0;
        const auto [end, ec] = std::from_chars(output.data() + digitsStart, output.data() + pos, ttl);
        // Digits too many for an int give 0 and end the search.
        return ec == std::errc() ? ttl : 0;
    }
    return 0;
}

}  // namespace qv::discover
