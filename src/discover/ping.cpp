#include "discover/ping.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>

#include <fmt/core.h>

#include "discover/icmp_echo.h"
#include "platform/icmp.h"
#include "platform/process.h"

namespace qv::discover {

namespace {

using Clock = std::chrono::steady_clock;

// Answers waiting for a name worker. Adding never waits, so the ICMP loop
// is never held up by slow name lookups.
class NameWorkers {
public:
    NameWorkers(std::size_t count, const AliveCallback& onAlive) {
        for (std::size_t i = 0; i < count; ++i) {
            threads_.emplace_back([this, &onAlive] {
                while (auto alive = next()) onAlive(alive->first, alive->second);
            });
        }
    }

    void push(Ipv4 host, int ttl) {
        {
            std::lock_guard lock(mu_);
            queue_.emplace_back(host, ttl);
        }
        cv_.notify_one();
    }

    // Lets the workers drain what is queued, then joins them.
    void finish() {
        {
            std::lock_guard lock(mu_);
            closed_ = true;
        }
        cv_.notify_all();
        threads_.clear();
    }

    ~NameWorkers() { finish(); }

private:
    std::optional<std::pair<Ipv4, int>> next() {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return closed_ || !queue_.empty(); });
        if (queue_.empty()) return std::nullopt;
        auto alive = queue_.front();
        queue_.pop_front();
        return alive;
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::pair<Ipv4, int>> queue_;
    bool closed_ = false;
    std::vector<std::jthread> threads_;
};

struct InFlight {
    std::size_t index;
    Clock::time_point deadline;
};

}  // namespace

bool sweepAliveStreamICMP(const Context& ctx, const std::vector<Ipv4>& hosts, const AliveCallback& onAlive,
                          const ProbeDoneCallback& onDone) {
    auto socket = platform::openIcmpEchoSocket();
    if (!socket) return false;
    if (hosts.empty()) return true;

    NameWorkers names(std::min<std::size_t>(hosts.size(), nameConcurrency), onAlive);
    auto wakeOnEnd = ctx.onDone([&] { socket->interrupt(); });
    const auto id = socket->identifier();

    // One loop sends, receives and times out: at most pingConcurrency probes
    // wait at once, each until its reply or pingTimeout. The sequence number
    // is the host's index, so a reply names its host and counts only once.
    std::vector<bool> waiting(hosts.size(), false);
    std::deque<InFlight> inFlight;  // in send order, hence deadline order
    std::size_t outstanding = 0;
    std::size_t next = 0;
    auto finish = [&](std::size_t index) {
        waiting[index] = false;
        --outstanding;
        if (onDone) onDone();
    };

    while (!ctx.done()) {
        for (; outstanding < pingConcurrency && next < hosts.size(); ++next) {
            waiting[next] = true;
            ++outstanding;
            socket->send(hosts[next], echoRequest(id, static_cast<std::uint16_t>(next)));
            inFlight.push_back({next, Clock::now() + pingTimeout});
        }
        // Drop answered probes so the front is the next one to time out.
        while (!inFlight.empty() && !waiting[inFlight.front().index]) inFlight.pop_front();
        if (inFlight.empty()) break;

        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(inFlight.front().deadline - Clock::now());
        // Replies are taken before time-outs, so one that is already in when
        // this thread gets to run counts even if the thread was held up.
        for (const auto& packet : socket->receive(std::max(wait, std::chrono::milliseconds(0)))) {
            const auto sequence = echoReplySequence(packet.message, id);
            if (!sequence || *sequence >= hosts.size() || !waiting[*sequence]) continue;
            names.push(hosts[*sequence], packet.ttl);
            finish(*sequence);
        }
        const auto now = Clock::now();
        while (!inFlight.empty() && inFlight.front().deadline <= now) {
            if (waiting[inFlight.front().index]) finish(inFlight.front().index);
            inFlight.pop_front();
        }
    }

    // The context ended: whatever is pending or unsent is finished unanswered.
    for (const auto& probe : inFlight) {
        if (waiting[probe.index]) finish(probe.index);
    }
    for (; next < hosts.size(); ++next) {
        if (onDone) onDone();
    }
    wakeOnEnd = {};
    names.finish();
    return true;
}

void sweepAliveStreamExec(const Context& ctx, const std::vector<Ipv4>& hosts, const AliveCallback& onAlive,
                          const ProbeDoneCallback& onDone) {
    std::counting_semaphore<nameConcurrency> nameSlots(nameConcurrency);
    std::atomic<std::size_t> next{0};
    auto probeLoop = [&] {
        for (auto i = next.fetch_add(1); i < hosts.size(); i = next.fetch_add(1)) {
            const auto probeCtx = ctx.withTimeout(std::chrono::seconds(1));
            const auto outcome = platform::runProcess(probeCtx, platform::pingCommand(hosts[i]));
            if (outcome.exitedNormally && outcome.exitStatus == 0) {
                nameSlots.acquire();
                onAlive(hosts[i], parsePingTTL(outcome.output));
                nameSlots.release();
            }
            if (onDone) onDone();
        }
    };
    std::vector<std::jthread> probes;
    const auto count = std::min<std::size_t>(pingConcurrency, hosts.size());
    for (std::size_t i = 0; i < count; ++i) probes.emplace_back(probeLoop);
}

void SweepAliveStream(const Context& ctx, const std::vector<Ipv4>& hosts, const AliveCallback& onAlive,
                      const ProbeDoneCallback& onDone) {
    if (!sweepAliveStreamICMP(ctx, hosts, onAlive, onDone)) sweepAliveStreamExec(ctx, hosts, onAlive, onDone);
}

std::string ttlOSHint(int ttl) {
    if (ttl <= 0) return "";
    const char* guess = ttl <= 64 ? "Linux/macOS/Unix" : ttl <= 128 ? "Windows" : "network device";
    return fmt::format("{} (TTL {})", guess, ttl);
}

int parsePingTTL(std::string_view output) {
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    for (std::size_t at = 0; at + 3 < output.size(); ++at) {
        if (lower(output[at]) != 't' || lower(output[at + 1]) != 't' || lower(output[at + 2]) != 'l') continue;
        std::size_t pos = at + 3;
        if (output[pos] != '=' && output[pos] != ':') continue;
        ++pos;
        while (pos < output.size() && isSpace(output[pos])) ++pos;
        const auto digitsStart = pos;
        while (pos < output.size() && output[pos] >= '0' && output[pos] <= '9') ++pos;
        if (pos == digitsStart) continue;
        int ttl = 0;
        const auto [end, ec] = std::from_chars(output.data() + digitsStart, output.data() + pos, ttl);
        return ec == std::errc() ? ttl : 0;
    }
    return 0;
}

}  // namespace qv::discover
