#include <gtest/gtest.h>

#include "platform/linux/neighbour_table.h"

namespace qv::platform {
namespace {

using namespace std::chrono_literals;
using netlink::NeighbourState;
using Entry = NeighbourTable::Entry;

// Entries as the table holds them, one scan started at `since`: only an
// answer given during the scan proves a device is there (one from before,
// stale or still REACHABLE, may name a device that has left); a hand-set
// entry is trusted for its MAC but proves nothing.
TEST(NeighbourEntry, OnlyAnAnswerDuringTheScanCountsAndAHandSetEntryIsTrustedForItsMAC) {
    const auto since = NeighbourTable::Clock::now();
    auto entry = [&](NeighbourState state, auto confirmedAgo, bool permanent) {
        Entry e;
        e.state = state;
        e.confirmedAt = since - confirmedAgo;
        e.permanent = permanent;
        return e;
    };
    const struct {
        const char* what;
        Entry entry;
        bool answered, trusted;
    } cases[] = {
        {"confirmed before the scan", entry(NeighbourState::Resolved, 20s, false), false, false},
        {"confirmed during the scan", entry(NeighbourState::Resolved, -1s, false), true, true},
        {"permanent", entry(NeighbourState::Resolved, 600s, true), false, true},
        {"failed, confirmed during the scan", entry(NeighbourState::Failed, -1s, false), false, false},
        {"being resolved", entry(NeighbourState::Resolving, -1s, false), false, false},
        {"no entry", Entry{}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entry.answeredSince(since), c.answered) << c.what;
        EXPECT_EQ(c.entry.trustedSince(since), c.trusted) << c.what;
    }
}

}  // namespace
}  // namespace qv::platform
