/*
 * Reverse-resolves one IPv4 address with c-ares, on a private channel for each call. The channel's
 * sockets are driven through the platform socket waiter. lookupPTRName sends one PTR query, and
 * its callback fills an Outcome. The function then alternates between waiting for socket readiness
 * (or the channel's next time-out) and ares_process_fd. It stops when the reply arrives, the
 * deadline passes, the context ends or kMaxRounds run out. firstPTRName parses the reply, and
 * ptrQueryName builds the reversed question name.
 */
#include "discover/hostname.h"

#include <ares.h>
#include <netdb.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "platform/socket_wait.h"

namespace qv::discover {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClassIN = 1;
constexpr int kTypePTR = 12;
constexpr int kMaxRounds = 256;  // socket events and timeouts of one lookup; far more than one query needs

struct ChannelDestroy {
    void operator()(ares_channel channel) const { ares_destroy(channel); }
};
using Channel = std::unique_ptr<std::remove_pointer_t<ares_channel>, ChannelDestroy>;

// Whether the library could be set up; once for the process, as it requires.
bool libraryReady() {
    // A function-local static runs the init only on the first call. A failed init therefore stays
    // failed for the rest of the process.
    static const bool ready = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
    return ready;
}

struct Outcome {
    Ipv4 address;
    bool finished = false;
    std::string name;
};

void onReply(void* arg, int status, int /*timeouts*/, unsigned char* reply, int length) {
    auto& outcome = *static_cast<Outcome*>(arg);
    // finished is set for every status, failures included, so the wait loop ends. The name is
    // filled only from a successful, non-empty reply.
    outcome.finished = true;
    if (status == ARES_SUCCESS && reply != nullptr && length > 0) {
        outcome.name = firstPTRName({reply, static_cast<std::size_t>(length)}, outcome.address);
    }
}

// When the channel next needs attention for its own time-outs, but not after `deadline`.
Clock::time_point nextWake(ares_channel channel, Clock::time_point deadline) {
    // The time left is rounded up to microseconds and clamped at zero, so a passed deadline gives
    // a zero limit rather than a negative timeval.
    const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
    const long long us = std::max<long long>(left.count(), 0);
    timeval limit{};
    limit.tv_sec = static_cast<decltype(limit.tv_sec)>(us / 1'000'000);
    limit.tv_usec = static_cast<decltype(limit.tv_usec)>(us % 1'000'000);
    timeval next{};
    const timeval* wait = ares_timeout(channel, &limit, &next);
    // ares_timeout returns the smaller of the limit and the channel's own next time-out. That is
    // converted back to an absolute time point.
    return Clock::now() + std::chrono::seconds(wait->tv_sec) + std::chrono::microseconds(wait->tv_usec);
}

}  // namespace

std::string ptrQueryName(Ipv4 address) {
    const auto b = address.bytes();
    // The address bytes are written last-first, as an in-addr.arpa name lists them.
    return fmt::format("{}.{}.{}.{}.in-addr.arpa", b[3], b[2], b[1], b[0]);
}

std::string firstPTRName(std::span<const unsigned char> reply, Ipv4 address) {
    // The parser takes an int length, so a larger reply is refused before the cast.
    if (reply.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const auto wire = address.bytes();  // network order, as in_addr holds it
    hostent* host = nullptr;
    if (ares_parse_ptr_reply(reply.data(), static_cast<int>(reply.size()), wire.data(), static_cast<int>(wire.size()),
                             AF_INET, &host) != ARES_SUCCESS ||
        host == nullptr) {
        return {};
    }
    // h_name holds the last PTR name; the aliases list every one in order.
    std::string name = host->h_aliases != nullptr && host->h_aliases[0] != nullptr ? host->h_aliases[0]
                       : host->h_name != nullptr                                    ? host->h_name
                                                                                    : "";
    ares_free_hostent(host);
    // Only one trailing dot is removed.
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

std::string lookupPTRName(const qv::Context& ctx, Ipv4 address, std::chrono::milliseconds timeout) {
    // Nothing is sent if the context already ended, the timeout is not positive, or the library
    // could not be set up.
    if (ctx.done() || timeout <= std::chrono::milliseconds::zero() || !libraryReady()) return {};
    auto deadline = Clock::now() + timeout;
    // The effective deadline is the earlier of this timeout and the context's own deadline.
    if (const auto outer = ctx.deadline()) deadline = std::min(deadline, *outer);

    auto waiter = platform::openSocketWaiter();
    if (!waiter) return {};
    ares_options options{};
    // The per-try time-out in milliseconds is clamped to int. With a single try, the channel ends
    // the query with a failure status after about this long, and onReply still runs.
    options.timeout = static_cast<int>(std::min<long long>(timeout.count(), INT_MAX));
    options.tries = 1;
    ares_channel raw = nullptr;
    if (ares_init_options(&raw, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES) != ARES_SUCCESS) return {};
    // Outlives the channel: destroying a channel calls back pending queries.
    Outcome outcome{address, false, {}};
    Channel channel(raw);
    // Unregistered before the waiter goes, as it is declared after it.
    const auto stop = ctx.onDone([&waiter] { waiter->wake(); });

    ares_query(channel.get(), ptrQueryName(address).c_str(), kClassIN, kTypePTR, onReply, &outcome);
    // Each round waits once and then lets the channel handle what became ready. kMaxRounds caps
    // the loop even if the query never finishes.
    for (int round = 0; round < kMaxRounds && !outcome.finished; ++round) {
        ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
        const int bits = ares_getsock(channel.get(), sockets, ARES_GETSOCK_MAXNUM);
        std::vector<platform::SocketInterest> interests;
        for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
            const bool read = ARES_GETSOCK_READABLE(bits, i);
            const bool write = ARES_GETSOCK_WRITABLE(bits, i);
            if (read || write) interests.push_back({static_cast<platform::SocketHandle>(sockets[i]), read, write});
        }
        const auto ready = waiter->wait(interests, nextWake(channel.get(), deadline));
        // Checked right after the wait, so a cancelled context or a passed deadline stops further
        // processing. The outcome then stays unfinished, and an empty name is returned.
        if (ctx.done() || Clock::now() >= deadline) break;
        bool any = false;
        for (std::size_t i = 0; i < interests.size(); ++i) {
            if (!ready[i].readable && !ready[i].writable) continue;
            any = true;
            const auto s = static_cast<ares_socket_t>(interests[i].socket);
            // Each ready socket is handed over for reading and/or writing as the waiter reported
            // it. The direction that is not ready gets ARES_SOCKET_BAD.
            ares_process_fd(channel.get(), ready[i].readable ? s : ARES_SOCKET_BAD, ready[i].writable ? s : ARES_SOCKET_BAD);
        }
        if (!any) ares_process_fd(channel.get(), ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // lets it handle time-outs
    }
    // A name is returned only when the callback ran. On failure it is empty anyway.
    return outcome.finished ? outcome.name : std::string();
}

}  // namespace qv::discover
