/*
 * Checks how the extract view filters and labels lookup results. A seven-item fixture holds one
 * result of each kind the filters tell apart. visibleResults runs over it for every filter and for
 * a set of search queries, and the test compares the result indices it returns. extractStatusBadge
 * and extractRegistry are then checked on single results.
 */
#include <gtest/gtest.h>

#include "export/extract_filter.h"

namespace qv::exports {
namespace {

// Input is copied from mac before mac is moved into MAC, so both fields hold the same text; the
// other order would leave Input with a moved-from string.
apiclient::Result result(std::string mac) {
    apiclient::Result r;
    r.Input = mac;
    r.MAC = std::move(mac);
    r.Valid = true;
    return r;
}

// One result of each kind the filters tell apart.
std::vector<apiclient::Result> fixture() {
    // Index 0 is the only result with an organization, so the query "apple" finds it alone.
    auto registered = result("00:1b:63:00:00:01");
    registered.Registered = true;
    registered.Organization = "Apple, Inc.";
    registered.Country = "US";
    registered.Randomization.Confidence = "unlikely";
    registered.Device = {"phone", "high"};
    // Index 1 is unregistered but likely randomized, so it shows under both the randomized and the
    // unregistered filter.
    auto randomized = result("3a:11:22:33:44:55");
    randomized.Randomization.Confidence = "likely";
    // Index 2 is registered but possibly randomized; the cases expect it under the randomized
    // filter and not among registered real devices.
    auto possible = result("3a:11:22:33:44:56");
    possible.Registered = true;
    possible.Randomization.Confidence = "possible";
    auto unregistered = result("02:00:00:00:00:01");
    // Index 4 is registered and virtualized, and it shows among registered real devices too; its
    // blank country counts as missing.
    auto virtualized = result("52:54:00:12:34:56");
    virtualized.Registered = true;
    virtualized.Virtualization.Detected = true;
    virtualized.Country = "  ";
    // Index 5 is registered but carries an item error, so only the errors filter and the
    // unfiltered view keep it.
    auto failed = result("00:11:22:33:44:55");
    failed.Registered = true;
    failed.Error = "lookup timed out";
    // Index 6 fails validation and falls under the errors filter with index 5.
    auto invalid = result("zz:11:22:33:44:55");
    invalid.Valid = false;
    // The order here fixes the indices that every case below expects.
    return {registered, randomized, possible, unregistered, virtualized, failed, invalid};
}

// Each case lists the indices that visibleResults keeps for an empty query; the unlisted value 42
// keeps all seven, as extractAll does.
TEST(ExtractFilter, EachFilterKeepsItsResults) {
    const auto results = fixture();
    const struct {
        int filter;
        std::vector<std::size_t> visible;
    } cases[] = {
        {extractAll, {0, 1, 2, 3, 4, 5, 6}},
        {extractRandomized, {1, 2}},
        // An item error or an invalid address never counts as registered or unregistered.
        {extractRegisteredReal, {0, 4}},
        {extractUnregistered, {1, 3}},
        {extractVirtualized, {4}},
        {extractErrors, {5, 6}},
        {42, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) EXPECT_EQ(visibleResults(results, "", c.filter), c.visible) << c.filter;
}

// The query and the filter apply together: "3a:11" matches indices 1 and 2, but the
// registered-real filter excludes both, so nothing remains.
TEST(ExtractFilter, SearchMatchesTheShownTextsTrimmedAndCaseFree) {
    const auto results = fixture();
    const struct {
        const char* query;
        int filter;
        std::vector<std::size_t> visible;
    } cases[] = {
        {"  APPLE ", extractAll, {0}},
        // A missing or blank country shows as "Unknown".
        {"unknown", extractAll, {1, 2, 3, 4, 5, 6}},
        {"error", extractAll, {5}},           // the status column
        {"timed out", extractAll, {5}},       // an item error stands in the vendor column
        {"private or unnamed", extractAll, {2, 4}},
        {"3a:11", extractRandomized, {1, 2}},
        {"3a:11", extractRegisteredReal, {}},
        {"   ", extractAll, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) EXPECT_EQ(visibleResults(results, c.query, c.filter), c.visible) << c.query;
}

// Error and invalid share the uncertain tone. extractRegistry falls back to "Unknown" for a
// missing or whitespace-only name, but it returns a non-blank name untrimmed, so "IEEE " keeps its
// trailing space.
TEST(ExtractFilter, StatusBadgeTonesAndRegistry) {
    const auto results = fixture();
    EXPECT_EQ(extractStatusBadge(results[0]), (rows::Badge{"Registered", rows::badgePositive, true}));
    EXPECT_EQ(extractStatusBadge(results[3]), (rows::Badge{"Unregistered", rows::badgeNeutral, true}));
    EXPECT_EQ(extractStatusBadge(results[5]), (rows::Badge{"Error", rows::badgeUncertain, true}));
    EXPECT_EQ(extractStatusBadge(results[6]), (rows::Badge{"Invalid", rows::badgeUncertain, true}));

    auto r = results[0];
    EXPECT_EQ(extractRegistry(r), "Unknown");
    r.Registry = apiclient::Registry{" "};
    EXPECT_EQ(extractRegistry(r), "Unknown");
    r.Registry = apiclient::Registry{"IEEE "};
    EXPECT_EQ(extractRegistry(r), "IEEE ");
}

}  // namespace
}  // namespace qv::exports
