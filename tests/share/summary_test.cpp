/*
 * Checks that countRows tallies a row list, and that shareLink and postLink turn those tallies
 * into query-escaped URLs. It also checks that queryEscape keeps unreserved characters, writes a
 * space as plus and percent-encodes everything else.
 */
#include "share/summary.h"

#include <gtest/gtest.h>

namespace qv::share {
namespace {

// Builds a heap row with just the three flags the tally tests set; all other fields keep their
// defaults.
std::unique_ptr<rows::Row> row(bool enriched, bool vendorKnown, bool randomized) {
    auto r = std::make_unique<rows::Row>();
    r->Enriched = enriched;
    r->VendorKnown = vendorKnown;
    r->Randomized = randomized;
    return r;
}

TEST(Share, CountsAndLinks) {
    rows::RowList rows;
    rows.push_back(row(true, true, false));
    rows.push_back(row(true, true, false));
    rows.push_back(row(true, true, false));
    rows.push_back(row(true, false, true));   // randomised and unregistered
    rows.push_back(row(false, false, false)); // still waiting for its lookup

    // Five rows give Found 5. Unknown is 2 because both rows without a known vendor count, the
    // enriched one and the one still unenriched. Randomized is 1.
    const auto counts = countRows(rows);

    EXPECT_EQ(counts.Found, 5);
    EXPECT_EQ(counts.Unknown, 2);
    EXPECT_EQ(counts.Randomized, 1);
    EXPECT_EQ(shareLink(counts), "https://quorvalan.com/scan?found=5&randomized=1&unknown=2");
    EXPECT_EQ(postLink(counts),
              "https://x.com/intent/tweet?text=5+devices+found+on+my+network%3A+2+unrecognized%2C+1+using+randomized+"
              "MACs.+See+what%27s+on+yours%3A&url=https%3A%2F%2Fquorvalan.com%2Fscan%3Ffound%3D5%26randomized%3D1%"
              "26unknown%3D2");
    EXPECT_EQ(countRows({}).Found, 0);
}

TEST(Share, QueryEscape) {
    EXPECT_EQ(queryEscape("aZ09-_.~"), "aZ09-_.~");
    EXPECT_EQ(queryEscape("a b+c&d=e/f"), "a+b%2Bc%26d%3De%2Ff");
    // UTF-8 input is escaped byte by byte, so the two bytes of é become two %XX groups.
    EXPECT_EQ(queryEscape("caf\xC3\xA9"), "caf%C3%A9");
    EXPECT_EQ(queryEscape(""), "");
}

}  // namespace
}  // namespace qv::share
