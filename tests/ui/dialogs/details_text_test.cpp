/*
 * Checks the details text helpers. displayValue trims whitespace and shows Not available for empty
 * or lone-dash values. evidenceText prefers a trimmed explanation over fixed notes chosen by the
 * randomized flag, and historyVendorCell picks the vendor text for a saved device.
 */
#include <gtest/gtest.h>

#include "ui/dialogs/details_text.h"

namespace qv::ui {
namespace {

TEST(DisplayValue, ShowsNotAvailableForEmptyAndDash) {
    // Only a single dash left after trimming counts as missing, so a double dash is kept as it is;
    // tabs are trimmed like spaces.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Not available"},      {"   ", "Not available"}, {"-", "Not available"},
        {" - ", "Not available"},   {"--", "--"},             {"  10.0.0.4\t", "10.0.0.4"},
        {"Dell Inc.", "Dell Inc."},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(displayValue(input), expected) << '"' << input << '"';
}

TEST(EvidenceText, TrimmedExplanationWinsElseTheRandomizedNote) {
    // A whitespace-only explanation counts as empty, so the flag then chooses between the two
    // fixed notes.
    EXPECT_EQ(evidenceText("  Registered to Acme.\n", true), "Registered to Acme.");
    EXPECT_EQ(evidenceText(" \t", true),
              "Locally administered address. Randomization is possible; the manufacturer cannot be reliably "
              "identified from this address.");
    EXPECT_EQ(evidenceText("", false),
              "Device category is an inference from lookup data and local discovery. It is not a verified device "
              "identity.");
}

TEST(HistoryVendorCell, FollowsEnrichmentAndThePossibleVendor) {
    struct Case {
        bool enriched;
        std::string organization;
        std::string possible;
        std::string expected;
    };
    for (const Case& t : {
             // The possible vendor is appended only when the organization is literally
             // unregistered. An empty organization on an enriched device also reads unregistered
             // but without it, and an unenriched device ignores its organization entirely.
             Case{false, "Acme", "", "not enriched"},
             Case{true, "", "", "unregistered"},
             Case{true, "", "Acme", "unregistered"},
             Case{true, "unregistered", "Acme", "unregistered (Acme - possible)"},
             Case{true, "unregistered", "", "unregistered"},
             Case{true, "Dell Inc.", "Acme", "Dell Inc."},
         }) {
        history::Device device;
        device.Enriched = t.enriched;
        device.Organization = t.organization;
        device.PossibleOrganization = t.possible;
        EXPECT_EQ(historyVendorCell(device), t.expected) << t.organization << "/" << t.possible;
    }
}

}  // namespace
}  // namespace qv::ui
