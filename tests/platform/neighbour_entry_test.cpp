#include <gtest/gtest.h>

#include "platform/linux/neighbour_table.h"

namespace qv::platform {
namespace {

using namespace std::chrono_literals;
using netlink::NeighbourState;
using Entry = NeighbourTable::Entry;

// Entries as the table holds them, one scan started at `since`: only an
// answer given during the scan (or a REACHABLE entry) proves a device is
// there; a hand-set entry is trusted for its MAC but proves nothing.
TEST(NeighbourEntry, OnlyAnAnswerDuringTheScanCountsAndAHandSetEntryIsTrustedForItsMAC) {
    const auto since = NeighbourTable::Clock::now();
    auto entry = [&](NeighbourState state, auto confirmedAgo, bool reachable, bool permanent) {
        Entry e;
        e.state = state;
        e.confirmedAt = since - confirmedAgo;
        e.reachable = reachable;
        e.permanent = permanent;
        return e;
    };
    const struct {
        const char* what;
        Entry entry;
        bool answered, trusted;
    } cases[] = {
        {"stale, confirmed before the scan", entry(NeighbourState::Resolved, 20s, false, false), false, false},
        {"stale, confirmed during the scan", entry(NeighbourState::Resolved, -1s, false, false), true, true},
        {"reachable now", entry(NeighbourState::Resolved, 20s, true, false), true, true},
        {"permanent", entry(NeighbourState::Resolved, 600s, false, true), false, true},
        {"failed, confirmed during the scan", entry(NeighbourState::Failed, -1s, false, false), false, false},
        {"being resolved", entry(NeighbourState::Resolving, -1s, false, false), false, false},
        {"no entry", Entry{}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entry.answeredSince(since), c.answered) << c.what;
        EXPECT_EQ(c.entry.trustedSince(since), c.trusted) << c.what;
    }
}

}  // namespace
}  // namespace qv::platform
