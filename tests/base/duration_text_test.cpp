/*
 * Checks that roundedDurationText rounds to the nearest tenth of a second, with halves going up,
 * and writes hours, minutes and seconds. A zero tenth is dropped, as with 12,040 ms becoming 12s.
 */
#include "base/duration_text.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono;

TEST(DurationText, RoundsToTenthsAndWritesLikeAPerson) {
    // Each pair straddles a rounding edge: 49 and 50 ms sit on either side of the first 100 ms
    // step, and 949 and 950 ms on either side of a whole second.
    const std::pair<nanoseconds, const char*> cases[] = {
        {0ns, "0s"},
        {49ms, "0s"},
        {50ms, "100ms"},
        {800ms, "800ms"},
        {949ms, "900ms"},
        {950ms, "1s"},
        {4'349ms, "4.3s"},
        {12'040ms, "12s"},
        {62'450ms, "1m2.5s"},
        {60s, "1m0s"},
        {3600s, "1h0m0s"},
        {-1'500ms, "-1.5s"},
    };
    for (auto [d, text] : cases) EXPECT_EQ(roundedDurationText(d), text) << d.count();
}

}  // namespace
}  // namespace qv
