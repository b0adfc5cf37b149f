/*
 * Checks how arpPassDevice turns a neighbour entry into a Device. The IP and MAC come out as text,
 * and the time the entry was confirmed before the scan picks the mark: with no time the device
 * counts as rechecked with an empty hint, and with one the hint gives seconds.
 */
#include "discover/recheck_mark.h"

#include <gtest/gtest.h>

namespace qv::discover {
namespace {

using namespace std::chrono_literals;

TEST(ArpPassDevice, MarksOnlyAnEntryNothingCheckedAndSaysHowOldItIs) {
    const struct {
        std::optional<std::chrono::milliseconds> confirmedBeforeScan;
        const char* hint;
        bool rechecked;
    } cases[] = {
        {std::nullopt, "", true},
        {12400ms, "Not re-checked: last seen 12 s before this scan", false},
        {0ms, "Not re-checked: last seen 0 s before this scan", false},
    };
    for (const auto& c : cases) {
        // 12400 ms shows as 12 s in the hint, and a zero age still gets the "not re-checked" hint.
        const auto device = arpPassDevice({*Ipv4::parse("10.77.0.21"), {0x0a, 1, 2, 3, 4, 5}, c.confirmedBeforeScan});
        EXPECT_EQ(device.IP, "10.77.0.21");
        EXPECT_EQ(device.MAC, "0a:01:02:03:04:05");
        EXPECT_EQ(device.LocalHint, c.hint);
        EXPECT_EQ(device.Rechecked, c.rechecked);
    }
}

}  // namespace
}  // namespace qv::discover
