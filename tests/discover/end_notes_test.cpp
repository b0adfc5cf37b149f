/*
 * Checks the notes shown when a scan ends: a deadline note when a sweep stopped before every
 * address, and a note saying why a subnet gave nothing to sweep.
 */
#include "discover/end_notes.h"

#include <gtest/gtest.h>

namespace qv::discover {
namespace {

TEST(EndNotes, OnlyForASweepThatItsDeadlineCutShort) {
    // Counts get comma thousands separators. A note appears only when the sweep was cut short and
    // fewer than all the addresses were reached.
    EXPECT_EQ(deadlineNote(true, 14800, 65534), "Time limit reached after 14,800 of 65,534 addresses.");
    EXPECT_EQ(deadlineNote(true, 999, 1000), "Time limit reached after 999 of 1,000 addresses.");
    EXPECT_EQ(deadlineNote(true, 254, 254), "");
    EXPECT_EQ(deadlineNote(false, 10, 254), "");
    // Zero of zero is not a cut-short sweep, so it gets no note.
    EXPECT_EQ(deadlineNote(true, 0, 0), "");

    // advancedDeadlineNote takes no flag and writes a note whenever fewer than all the addresses
    // were reached.
    EXPECT_EQ(advancedDeadlineNote(2000, 65534), "Advanced scan: time limit reached after 2,000 of 65,534 addresses.");
    EXPECT_EQ(advancedDeadlineNote(254, 254), "");
    EXPECT_EQ(advancedDeadlineNote(0, 0), "");
}

TEST(EndNotes, SayWhyNothingWasSwept) {
    auto subnet = [](int prefix) {
        const Ipv4 address = *Ipv4::parse("10.0.0.5");
        return LocalSubnet{"eth0", address, {}, {address, prefix}};
    };
    // The limits match those of hostAddresses: prefixes wider than /16 are refused and /31 or /32
    // have no hosts, while /16 and /30 sweep normally and get no note.
    EXPECT_EQ(emptySweepNote(subnet(8)), "Nothing was swept: 10.0.0.5/8 is wider than /16.");
    EXPECT_EQ(emptySweepNote(subnet(15)), "Nothing was swept: 10.0.0.5/15 is wider than /16.");
    EXPECT_EQ(emptySweepNote(subnet(31)), "Nothing was swept: 10.0.0.5/31 has no host addresses.");
    EXPECT_EQ(emptySweepNote(subnet(32)), "Nothing was swept: 10.0.0.5/32 has no host addresses.");
    EXPECT_EQ(emptySweepNote(subnet(16)), "");
    EXPECT_EQ(emptySweepNote(subnet(30)), "");
}

}  // namespace
}  // namespace qv::discover
