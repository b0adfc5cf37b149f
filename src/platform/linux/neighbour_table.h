#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/context.h"
#include "base/ipv4.h"
#include "platform/arp.h"
#include "platform/linux/fd.h"
#include "platform/linux/netlink.h"

namespace qv::platform {

// The kernel's neighbour timers of one interface, as set in
// /proc/sys/net/ipv4/neigh/<interface>/ (the kernel's defaults where that
// cannot be read).
struct NeighbourTimers {
    // delay_first_probe_time: how long after a packet through a stale entry
    // the kernel sends its first unicast probe.
    std::chrono::milliseconds firstProbeDelay{5000};
    // retrans_time_ms: how long each probe waits for its answer.
    std::chrono::milliseconds retransmit{1000};

    static NeighbourTimers of(int interfaceIndex);
};

// The kernel's IPv4 neighbour table of one interface, dumped once and then
// kept current from its change events by a thread of its own (dumped again
// when events were lost). Thread-safe.
class NeighbourTable {
public:
    using Clock = std::chrono::steady_clock;

    struct Entry {
        netlink::NeighbourState state = netlink::NeighbourState::Absent;
        HardwareAddress hardwareAddress{};
        Clock::time_point changedAt;    // when the kernel last changed it
        Clock::time_point confirmedAt;  // when the neighbour last proved its address
        bool permanent = false;         // set by hand, or needing no resolution
        bool reachable = false;         // REACHABLE: the kernel checks it only once that lapses
        std::uint64_t news = 0;         // counts the messages that reported on it
        // Since when at the latest it has held hardwareAddress; the epoch when
        // it already held it as the table was first read.
        Clock::time_point addressSince;
        // When the kernel's first probe of this stale entry goes (or went) out;
        // the epoch when the kernel is not checking it.
        Clock::time_point probeDue;

        // The neighbour answered for its address since `since`. An entry
        // confirmed earlier does not count, not even one still REACHABLE (the
        // kernel keeps that state for 15-45 s after the answer): the device
        // may have left or the address passed to another one, and Linux keeps
        // such entries for long.
        bool answeredSince(Clock::time_point since) const;
        // answeredSince, or an address set by hand, which no answer confirms.
        bool trustedSince(Clock::time_point since) const;
    };

    // Receives an entry that is there when listening starts or that changed
    // since; runs on the table's reader thread with its lock held, so it must
    // only hand the news on.
    using Listener = std::function<void(Ipv4 address, const Entry& entry)>;

    // Reads the table of `interfaceIndex`; nullptr when it cannot be watched
    // or `ctx` ends before the first read is in.
    static std::unique_ptr<NeighbourTable> open(const Context& ctx, int interfaceIndex);
    ~NeighbourTable();
    NeighbourTable(const NeighbourTable&) = delete;
    NeighbourTable& operator=(const NeighbourTable&) = delete;

    int interfaceIndex() const { return interfaceIndex_; }

    // What the table says about `address` now (Absent when it has no entry).
    Entry find(Ipv4 address) const;

    // Waits until `until` holds for the entry of `address`, `deadline` passes
    // or `ctx` ends, and returns the entry as it is then.
    Entry waitFor(const Context& ctx, Ipv4 address, Clock::time_point deadline,
                  const std::function<bool(const Entry&)>& until) const;

    // Reads the whole table again and waits until that read is in, `timeout`
    // passes or `ctx` ends. The kernel reports when a resolution ends, not
    // when it starts (nor when a stale entry goes to DELAY); a read shows those.
    void readAll(const Context& ctx, Clock::duration timeout) const;

    // Hands `on` every entry there is now, then every change, until
    // stopListening with the returned number.
    std::uint64_t listen(Listener on);
    void stopListening(std::uint64_t id);

    // Reads the whole table again, for a caller that suspects the events
    // missed an entry; returns at once, the dump's news comes to waitFor.
    void refresh() const;

    const NeighbourTimers& timers() const { return timers_; }

private:
    NeighbourTable(int interfaceIndex, UniqueFd watch, UniqueFd wake);
    // Reads what is waiting; false when the socket failed for good.
    bool drain(bool& dumping, bool& dumpWanted);
    void apply(const netlink::NeighbourMessage& message, Clock::time_point now);
    void follow();

    const int interfaceIndex_;
    const NeighbourTimers timers_;
    UniqueFd watch_, wake_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::unordered_map<std::uint32_t, Entry> entries_;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t dumpsDone_ = 0;
    std::uint64_t nextListener_ = 1;
    std::atomic<bool> stopping_{false};
    mutable std::atomic<bool> refreshWanted_{false};
    std::jthread reader_;
};

}  // namespace qv::platform
