#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/ipv4.h"

namespace qv::platform {

using HardwareAddress = std::array<std::uint8_t, 6>;

// What the system's neighbour table shows about one address since a resolver
// was made: an answer (with the hardware address), a resolution under way, a
// failed resolution, or nothing that tells (no entry, or an old one).
enum class NeighbourNews { Answered, Asking, Failed, Unconfirmed };

// A hardware address found for an address, and whether anything confirmed it
// during the scan.
struct Resolution {
    Resolution(HardwareAddress mac, std::optional<std::chrono::milliseconds> before = {})
        : hardwareAddress(mac), confirmedBeforeScan(before) {}

    HardwareAddress hardwareAddress{};
    // Set only for an entry the kernel still held REACHABLE from before the
    // scan that nothing could check again (without privileges no ARP request
    // can be sent, and the kernel checks such an entry only once its
    // reachable time lapses): how long before the scan's start the kernel
    // last confirmed it. The device may have left since.
    std::optional<std::chrono::milliseconds> confirmedBeforeScan;
};

// Keeps a watch on the neighbour table; destroying it ends the watch (and
// waits for a report in progress). Empty when the table cannot be watched.
class NeighbourWatch {
public:
    NeighbourWatch() = default;
    explicit NeighbourWatch(std::function<void()> stop) : stop_(std::move(stop)) {}
    NeighbourWatch(NeighbourWatch&& other) noexcept : stop_(std::exchange(other.stop_, {})) {}
    NeighbourWatch& operator=(NeighbourWatch&& other) noexcept {
        if (this != &other) {
            end();
            stop_ = std::exchange(other.stop_, {});
        }
        return *this;
    }
    ~NeighbourWatch() { end(); }
    explicit operator bool() const { return static_cast<bool>(stop_); }

private:
    void end() {
        if (stop_) std::exchange(stop_, {})();
    }
    std::function<void()> stop_;
};

// Resolves addresses of the local network to their hardware addresses through
// the system's ARP facility, for the length of one sweep: the interface is
// looked up once, and the sweep's start is remembered. Only what the
// neighbour table learnt since then (or was set by hand) answers without
// asking the network again. Safe to use from many threads.
class ArpResolver {
public:
    using Clock = std::chrono::steady_clock;
    using NewsCallback = std::function<void(Ipv4 address, NeighbourNews news, const HardwareAddress& hardwareAddress)>;

    // Resolves on `interfaceName`; when that is empty or holds no such
    // address, on the first interface whose subnet holds it. `since` is when
    // the sweep (or the scan it belongs to) began.
    explicit ArpResolver(std::string_view interfaceName, Clock::time_point since = Clock::now());
    ~ArpResolver();
    ArpResolver(const ArpResolver&) = delete;
    ArpResolver& operator=(const ArpResolver&) = delete;

    // Blocks until the host answers, resolution gives up (a few seconds; up
    // to about 9 s for a stale entry without privileges; without privileges
    // an entry still REACHABLE from before `since` is asked by ICMP echo, at
    // most about 1.6 s, and not at all where no echo socket opens; with no
    // reply it is returned as it is, marked confirmedBeforeScan) or `ctx`
    // ends; nullopt when it did not answer. Our own addresses give our own MAC.
    std::optional<Resolution> resolve(const Context& ctx, Ipv4 address) const;
    // resolve, for a host that has answered a packet sent to it after the
    // watch began (an echo request of the sweep): an entry that has held its
    // hardware address since before then carried that packet, so the answer
    // confirms it and nothing is asked.
    std::optional<HardwareAddress> resolveAnswered(const Context& ctx, Ipv4 address) const;

    using AnsweredCallback = std::function<void(Ipv4 address, const Resolution& found)>;
    // Asks after those of `addresses` that the named interface's table holds
    // with a hardware address nobody confirmed since this resolver was made
    // (a device seen before, which may have left), and calls `on` for each
    // one that answers (from several threads at once). With CAP_NET_RAW by
    // ARP requests of our own, at once (about a second for one that does not
    // answer; one whose requests the system refused is handled as without
    // privileges). Without, it waits for
    // the kernel's own check of such an entry, which a packet sent through it
    // started (or a datagram of ours, for one that lapsed to STALE after the
    // sweep's packets): up to delay_first_probe_time plus one probe after that
    // packet; an entry the kernel still holds REACHABLE it does not check, so
    // such a device is passed on as it is, marked confirmedBeforeScan. Returns
    // when done or when `ctx` ends.
    void confirmKnown(const Context& ctx, const std::vector<Ipv4>& addresses, const AnsweredCallback& on) const;

    // Reports every entry of the named interface's neighbour table, as it is
    // now and on each change, until the watch ends: from the table's own
    // thread, so `on` must only hand the news on. Sends nothing. Empty when
    // `ctx` ends before the table is first read.
    NeighbourWatch watch(const Context& ctx, NewsCallback on) const;
    // Has the named interface's table read in full, so that a watch also
    // hears of resolutions under way (the system reports only their end);
    // returns once that is done, within about a second, or when `ctx` ends.
    void readTable(const Context& ctx) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qv::platform
