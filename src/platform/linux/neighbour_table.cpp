#include "platform/linux/neighbour_table.h"

#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>

namespace qv::platform {

namespace {

using namespace std::chrono_literals;
using netlink::NeighbourState;

// The first dump of a table of at most a few thousand entries takes
// milliseconds; past this the table is not worth waiting for.
constexpr auto kFirstDumpTimeout = 2s;

// One whole number from a sysctl file of `interfaceName`; nullopt when unreadable.
std::optional<long long> neighbourSetting(const char* interfaceName, const char* setting) {
    std::ifstream file(std::string("/proc/sys/net/ipv4/neigh/") + interfaceName + "/" + setting);
    long long value = 0;
    if (!(file >> value) || value < 0) return std::nullopt;
    return value;
}

}  // namespace

NeighbourTimers NeighbourTimers::of(int interfaceIndex) {
    NeighbourTimers timers;
    char name[IF_NAMESIZE] = {};
    if (interfaceIndex <= 0 || !::if_indextoname(static_cast<unsigned>(interfaceIndex), name)) return timers;
    if (auto delay = neighbourSetting(name, "delay_first_probe_time")) timers.firstProbeDelay = std::chrono::seconds(*delay);
    if (auto retransmit = neighbourSetting(name, "retrans_time_ms")) timers.retransmit = std::chrono::milliseconds(*retransmit);
    return timers;
}

std::unique_ptr<NeighbourTable> NeighbourTable::open(const Context& ctx, int interfaceIndex) {
    auto watch = netlink::openNeighbourWatch();
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!watch || !wake || !netlink::requestNeighbourDump(watch.get())) return nullptr;
    std::unique_ptr<NeighbourTable> table(new NeighbourTable(interfaceIndex, std::move(watch), std::move(wake)));

    // Callers rely on the table being complete from the start. A stop wakes
    // the wait through the eventfd, which the reader thread later drains.
    const int wakeFd = table->wake_.get();
    const auto stop = ctx.onDone([wakeFd] {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(wakeFd, &one, sizeof one);
    });
    bool dumping = true, dumpWanted = false;
    const auto giveUp = Clock::now() + kFirstDumpTimeout;
    while (dumping) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - Clock::now()).count();
        std::array<pollfd, 2> fds{{{table->watch_.get(), POLLIN, 0}, {wakeFd, POLLIN, 0}}};
        if (left <= 0 || ::poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0 || ctx.done()) return nullptr;
        if (fds[0].revents != 0 && !table->drain(dumping, dumpWanted)) return nullptr;
    }
    table->reader_ = std::jthread([t = table.get()] { t->follow(); });
    return table;
}

NeighbourTable::NeighbourTable(int interfaceIndex, UniqueFd watch, UniqueFd wake)
    : interfaceIndex_(interfaceIndex), timers_(NeighbourTimers::of(interfaceIndex)), watch_(std::move(watch)), wake_(std::move(wake)) {}

NeighbourTable::~NeighbourTable() {
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(wake_.get(), &one, sizeof one);
    if (reader_.joinable()) reader_.join();
}

void NeighbourTable::refresh() const {
    refreshWanted_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(wake_.get(), &one, sizeof one);
}

NeighbourTable::Entry NeighbourTable::find(Ipv4 address) const {
    std::lock_guard guard(lock_);
    const auto it = entries_.find(address.value);
    return it == entries_.end() ? Entry{} : it->second;
}

bool NeighbourTable::Entry::answeredSince(Clock::time_point since) const {
    return state == NeighbourState::Resolved && !permanent && confirmedAt >= since;
}

bool NeighbourTable::Entry::trustedSince(Clock::time_point since) const {
    return answeredSince(since) || (state == NeighbourState::Resolved && permanent);
}

NeighbourTable::Entry NeighbourTable::waitFor(const Context& ctx, Ipv4 address, Clock::time_point deadline,
                                              const std::function<bool(const Entry&)>& until) const {
    // Taking the lock before notifying means a waiter cannot miss the end.
    const auto stop = ctx.onDone([this] {
        std::lock_guard guard(lock_);
        changed_.notify_all();
    });
    std::unique_lock guard(lock_);
    auto current = [&] {
        const auto it = entries_.find(address.value);
        return it == entries_.end() ? Entry{} : it->second;
    };
    changed_.wait_until(guard, deadline, [&] { return ctx.done() || until(current()); });
    return current();
}

void NeighbourTable::readAll(const Context& ctx, Clock::duration timeout) const {
    const auto stop = ctx.onDone([this] {
        std::lock_guard guard(lock_);
        changed_.notify_all();
    });
    std::unique_lock guard(lock_);
    const auto before = dumpsDone_;
    refresh();
    changed_.wait_until(guard, Clock::now() + timeout, [&] { return ctx.done() || dumpsDone_ > before; });
}

std::uint64_t NeighbourTable::listen(Listener on) {
    std::lock_guard guard(lock_);
    for (const auto& [address, entry] : entries_) on(Ipv4{address}, entry);
    const auto id = nextListener_++;
    listeners_.emplace(id, std::move(on));
    return id;
}

void NeighbourTable::stopListening(std::uint64_t id) {
    std::lock_guard guard(lock_);
    listeners_.erase(id);
}

void NeighbourTable::apply(const netlink::NeighbourMessage& message, Clock::time_point now) {
    if (message.interfaceIndex != interfaceIndex_) return;
    auto& entry = entries_[message.address.value];
    if (message.state == NeighbourState::Absent) {
        // A failed entry that the kernel collects stays failed for us; any
        // other one is simply gone.
        if (entry.state != NeighbourState::Failed) entries_.erase(message.address.value);
        return;
    }
    // A dump repeats what is already known; only a change is news. An event
    // is always news, even one that repeats the state (a second failure).
    const bool unchanged = entry.state == message.state && entry.hardwareAddress == message.hardwareAddress;
    // Every message carries the confirmation time, also a dump that repeats
    // the state: a REACHABLE entry is confirmed again without a change.
    entry.confirmedAt = now - message.sinceConfirmed;
    entry.permanent = message.permanent;
    entry.reachable = message.reachable;
    switch (message.staleCheck) {
        case netlink::StaleCheck::Delaying: entry.probeDue = now - message.sinceUpdate + timers_.firstProbeDelay; break;
        case netlink::StaleCheck::Probing: entry.probeDue = now - message.sinceUpdate; break;
        case netlink::StaleCheck::None: entry.probeDue = {}; break;
    }
    if (!(message.fromDump && unchanged)) {
        // What the table held before its first read counts as held from the
        // start; a later change, as held only from the news of it.
        const bool newAddress =
            entry.state != NeighbourState::Resolved || entry.hardwareAddress != message.hardwareAddress;
        if (message.state == NeighbourState::Resolved && newAddress) {
            entry.addressSince = dumpsDone_ == 0 ? Clock::time_point{} : now - message.sinceUpdate;
        }
        entry.state = message.state;
        entry.hardwareAddress = message.hardwareAddress;
        entry.changedAt = message.fromDump ? now - message.sinceUpdate : now;
        ++entry.news;
    }
    for (const auto& [id, listener] : listeners_) listener(message.address, entry);
}

bool NeighbourTable::drain(bool& dumping, bool& dumpWanted) {
    alignas(4) std::array<std::uint8_t, 65536> buffer;
    bool any = false;
    for (;;) {
        const auto received = ::recv(watch_.get(), buffer.data(), buffer.size(), 0);
        if (received < 0 && errno == ENOBUFS) {
            // Events were dropped: read the whole table again.
            dumpWanted = true;
            continue;
        }
        if (received < 0 && (errno == EAGAIN || errno == EINTR)) break;
        if (received <= 0) return false;
        const auto now = Clock::now();
        std::lock_guard guard(lock_);
        const auto batch = netlink::parseNeighbourMessages(
            {buffer.data(), static_cast<std::size_t>(received)},
            [&](const netlink::NeighbourMessage& message) { apply(message, now); });
        if (batch.dumpDone) {
            dumping = false;
            ++dumpsDone_;
        }
        any = true;
    }
    if (dumpWanted && !dumping && netlink::requestNeighbourDump(watch_.get())) {
        dumpWanted = false;
        dumping = true;
    }
    if (any) changed_.notify_all();
    return true;
}

void NeighbourTable::follow() {
    bool dumping = false, dumpWanted = false;
    for (;;) {
        std::array<pollfd, 2> fds{{{watch_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) {
            // Read first, then look: a stop that comes with a refresh is
            // never consumed unseen.
            std::uint64_t count = 0;
            [[maybe_unused]] auto ignored = ::read(wake_.get(), &count, sizeof count);
            if (stopping_) break;
            if (refreshWanted_.exchange(false)) dumpWanted = true;
        }
        if (fds[0].revents != 0 && !drain(dumping, dumpWanted)) break;
        if (dumpWanted && !dumping && netlink::requestNeighbourDump(watch_.get())) {
            dumpWanted = false;
            dumping = true;
        }
    }
    // Waiters must not wait for news that will no longer come.
    std::lock_guard guard(lock_);
    entries_.clear();
    changed_.notify_all();
}

}  // namespace qv::platform
