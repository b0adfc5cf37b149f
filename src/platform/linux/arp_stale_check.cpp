#include <chrono>

#include "platform/linux/arp_methods.h"

namespace qv::platform {

namespace {

using namespace std::chrono_literals;

// The answer to a probe reaches the table's view a little after the probe's
// own wait.
constexpr auto kNewsDelay = 200ms;

}  // namespace

void awaitStaleChecks(const Context& ctx, const NeighbourTable& table, const std::vector<Ipv4>& addresses,
                      NeighbourTable::Clock::time_point since,
                      const std::function<void(Ipv4, const HardwareAddress&)>& on) {
    // The checks run side by side in the kernel, so waiting for them one
    // after another costs no more than the last one.
    for (const auto address : addresses) {
        if (ctx.done()) return;
        const auto entry = table.find(address);
        if (entry.probeDue == NeighbourTable::Clock::time_point{}) continue;
        const auto settled = table.waitFor(ctx, address, entry.probeDue + table.timers().retransmit + kNewsDelay,
                                           [&](const NeighbourTable::Entry& e) {
                                               return e.answeredSince(since) ||
                                                      e.state != netlink::NeighbourState::Resolved;
                                           });
        if (settled.answeredSince(since)) on(address, settled.hardwareAddress);
    }
}

}  // namespace qv::platform
