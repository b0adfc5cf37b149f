#include <gtest/gtest.h>

#include "discover/ping.h"
#include "discover/probe_rounds.h"

namespace qv::discover {
namespace {

using namespace std::chrono_literals;

TEST(ProbeRounds, RoundTimeCountsBatchesOfConcurrentProbes) {
    const struct {
        std::size_t probes;
        std::chrono::milliseconds time;
    } cases[] = {{0, 0ms}, {1, 1500ms}, {128, 1500ms}, {129, 3000ms}, {254, 3000ms}, {65534, 768000ms}};
    for (const auto& c : cases) EXPECT_EQ(roundTime(c.probes, secondRoundTimeout), c.time) << c.probes;
}

TEST(ProbeRounds, SecondRoundOnlyWhenItEndsBeforeTheDeadline) {
    Context ended;
    ended.cancel();
    const Context open;
    const auto scan = open.withTimeout(90s);
    const auto almostOver = open.withTimeout(2s);

    EXPECT_TRUE(secondRoundPlanned(open, 65534));
    EXPECT_TRUE(secondRoundPlanned(scan, 254));
    EXPECT_TRUE(secondRoundPlanned(scan, 4094));   // a /20: 26 s, then 48 s at most
    EXPECT_FALSE(secondRoundPlanned(scan, 8190));  // a /19: the first round alone takes 51 s
    // A /20 within 60 s: the second round alone (48 s) fits, not after the first (26 s).
    EXPECT_FALSE(secondRoundPlanned(open.withTimeout(60s), 4094));
    EXPECT_FALSE(secondRoundPlanned(scan, 65534));
    EXPECT_FALSE(secondRoundPlanned(ended, 1));

    EXPECT_TRUE(secondRoundFits(scan, 231));
    EXPECT_TRUE(secondRoundFits(almostOver, 100));    // one batch: 1.5 s
    EXPECT_FALSE(secondRoundFits(almostOver, 231));   // two batches: 3 s
    EXPECT_FALSE(secondRoundFits(ended, 0));
}

TEST(ProbeRounds, EveryAddressCountsOneTurnPerRoundExactlyOnce) {
    int calls = 0;
    const std::function<void()> onDone = [&] { ++calls; };
    ProbeTurns turns(3, onDone);
    turns.closeUpTo(0, 1);  // silent in the first round
    EXPECT_EQ(calls, 1);
    turns.closeUpTo(0, 1);
    EXPECT_EQ(calls, 1);
    turns.closeUpTo(1, probeRounds);  // answered at once: no second probe
    EXPECT_EQ(calls, 3);
    turns.closeUpTo(0, probeRounds);  // silent again, or answered late
    EXPECT_EQ(calls, 4);
    turns.closeAll();  // the second round was skipped for the rest
    EXPECT_EQ(calls, 3 * probeRounds);
}

}  // namespace
}  // namespace qv::discover
