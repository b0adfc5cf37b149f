// The ICMP method of the liveness sweep: both rounds on one echo socket.
#include "discover/ping.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "base/icmp_echo.h"
#include "discover/probe_rounds.h"
#include "platform/icmp.h"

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

// The ICMP sweep's probes over both rounds, on one socket. A probe holds one
// of pingConcurrency slots for pingTimeout, as in the first round, but its
// turn stays open for the round's wait; and an answer counts whenever it
// arrives while the sweep runs, so a reply that the kernel held back while it
// asked again for the host's MAC is not lost to the next round.
class IcmpProbes {
public:
    IcmpProbes(const Context& ctx, platform::IcmpEchoSocket& socket, const std::vector<Ipv4>& hosts,
               NameWorkers& names, ProbeTurns& turns)
        : ctx_(ctx), socket_(socket), hosts_(hosts), names_(names), turns_(turns), id_(socket.identifier()),
          state_(hosts.size()) {}

    // Probes each of `indices` that has not answered yet, once, waiting up to
    // `wait` for its answer; a turn that ends unanswered counts up to round
    // `closes`. Returns when every turn has ended or the context ends.
    void round(const std::vector<std::size_t>& indices, std::chrono::milliseconds wait, int closes) {
        std::vector<Sent> sent;  // in send order, hence in slot and turn deadline order
        sent.reserve(indices.size());
        std::size_t slotHead = 0, turnHead = 0, next = 0;
        auto retryAt = Clock::time_point{};
        auto refusedSince = Clock::time_point::max();
        while (!ctx_.done()) {
            if (Clock::now() >= burstStart_ + kBurstGap) {
                burstStart_ = Clock::now();
                burstSent_ = 0;
            }
            for (; held_ < pingConcurrency && burstSent_ < kBurst && next < indices.size() && Clock::now() >= retryAt;
                 ++next) {
                const auto index = indices[next];
                if (state_[index].answered) continue;
                if (!socket_.send(hosts_[index], echoRequest(id_, static_cast<std::uint16_t>(index)))) {
                    // A full queue is no answer: the same address goes again
                    // shortly. Only when the system has refused everything
                    // for a while are the addresses passed over unprobed.
                    const auto now = Clock::now();
                    refusedSince = std::min(refusedSince, now);
                    if (now - refusedSince < kRefusedFor) {
                        retryAt = now + kRetryGap;
                        break;
                    }
                    continue;
                }
                refusedSince = Clock::time_point::max();
                state_[index] = {.probed = true, .answered = false, .holdsSlot = true, .turnOpen = true};
                ++held_;
                ++burstSent_;
                sent.push_back({index, Clock::now()});
            }
            // Answered probes have left their slot and turn already.
            while (slotHead < sent.size() && !state_[sent[slotHead].index].holdsSlot) ++slotHead;
            while (turnHead < sent.size() && !state_[sent[turnHead].index].turnOpen) ++turnHead;
            const bool moreToSend = next < indices.size();
            if (turnHead == sent.size() && !moreToSend) break;

            auto until = Clock::time_point::max();
            if (turnHead < sent.size()) until = sent[turnHead].at + wait;
            if (held_ == pingConcurrency) {
                until = std::min(until, sent[slotHead].at + pingTimeout);
            } else if (moreToSend) {
                until = std::min(until, std::max(burstStart_ + kBurstGap, retryAt));
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            // Replies are taken before time-outs, so one that is already in when
            // this thread gets to run counts even if the thread was held up.
            for (const auto& packet : socket_.receive(std::max(left, std::chrono::milliseconds(0)))) take(packet);

            const auto now = Clock::now();
            for (; slotHead < sent.size() && sent[slotHead].at + pingTimeout <= now; ++slotHead) {
                releaseSlot(sent[slotHead].index);
            }
            for (; turnHead < sent.size() && sent[turnHead].at + wait <= now; ++turnHead) {
                const auto index = sent[turnHead].index;
                if (!state_[index].turnOpen) continue;
                state_[index].turnOpen = false;
                releaseSlot(index);
                turns_.closeUpTo(index, closes);
            }
        }
    }

    std::vector<std::size_t> silent() const {
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < state_.size(); ++i) {
            if (!state_[i].answered) indices.push_back(i);
        }
        return indices;
    }

private:
    struct Sent {
        std::size_t index;
        Clock::time_point at;
    };
    struct Probe {
        bool probed = false;
        bool answered = false;
        bool holdsSlot = false;
        bool turnOpen = false;
    };

    // The sequence number is the host's index, so a reply names its host and
    // counts only once, in whichever round it comes. Raw sockets of one
    // process share the identifier, so a reply to another check of ours can
    // carry a sequence of this sweep: it counts only from the host it names.
    void take(const platform::IcmpPacket& packet) {
        const auto sequence = echoReplySequence(packet.message, id_);
        if (!sequence || *sequence >= hosts_.size() || packet.source != hosts_[*sequence]) return;
        auto& probe = state_[*sequence];
        if (!probe.probed || probe.answered) return;
        probe.answered = true;
        probe.turnOpen = false;
        releaseSlot(*sequence);
        names_.push(hosts_[*sequence], packet.ttl);
        turns_.closeUpTo(*sequence, probeRounds);
    }

    void releaseSlot(std::size_t index) {
        if (!state_[index].holdsSlot) return;
        state_[index].holdsSlot = false;
        --held_;
    }

    // Requests leave at most kBurst per millisecond. The kernel asks for the
    // MAC of every new address as its request leaves and asks again a second
    // later for all that did not answer, in one burst; a burst of a hundred
    // broadcasts loses answers in the receive queues along the way, and a
    // host whose MAC the kernel gives up on gets neither request.
    static constexpr int kBurst = 16;
    static constexpr auto kBurstGap = std::chrono::milliseconds(1);
    // How soon and for how long a request the system refused is sent again.
    static constexpr auto kRetryGap = std::chrono::milliseconds(2);
    static constexpr auto kRefusedFor = std::chrono::milliseconds(1000);

    const Context& ctx_;
    platform::IcmpEchoSocket& socket_;
    const std::vector<Ipv4>& hosts_;
    NameWorkers& names_;
    ProbeTurns& turns_;
    const std::uint16_t id_;
    std::vector<Probe> state_;
    int held_ = 0;
    Clock::time_point burstStart_{};
    int burstSent_ = 0;
};

}  // namespace

bool sweepAliveStreamICMP(const Context& ctx, const std::vector<Ipv4>& hosts, const AliveCallback& onAlive,
                          const ProbeDoneCallback& onDone, std::string_view interfaceName,
                          const SecondRoundFilter& worthAsking) {
    auto socket = platform::openIcmpEchoSocket(interfaceName);
    if (!socket) return false;
    if (hosts.empty()) return true;

    NameWorkers names(std::min<std::size_t>(hosts.size(), nameConcurrency), onAlive);
    auto wakeOnEnd = ctx.onDone([&] { socket->interrupt(); });
    ProbeTurns turns(hosts.size(), onDone);
    IcmpProbes probes(ctx, *socket, hosts, names, turns);

    const bool planned = secondRoundPlanned(ctx, hosts.size());
    probes.round(everyIndex(hosts.size()), pingTimeout, planned ? 1 : probeRounds);
    if (planned) {
        auto silent = probes.silent();
        if (worthAsking) std::erase_if(silent, [&](std::size_t i) { return !worthAsking(hosts[i]); });
        if (secondRoundFits(ctx, silent.size())) probes.round(silent, secondRoundTimeout, probeRounds);
    }
    // Turns left open by a skipped round or the context's end.
    turns.closeAll();
    wakeOnEnd = {};
    names.finish();
    return true;
}

}  // namespace qv::discover
