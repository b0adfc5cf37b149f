/*
 * Tests the SSID helpers on fixed text: parseWindowsSSID, splitLines, and DetectSSID on an unknown
 * interface.
 */
#include "discover/ssid.h"

#include <gtest/gtest.h>

namespace qv::discover {
namespace {

// Only the first line whose key is exactly "SSID" counts, so a lowercase "ssid" gives an empty
// name. Its value keeps colons after the first " : ", and surrounding spaces and a trailing \r are
// trimmed.
TEST(SSID, ParsesTheFirstExactSSIDLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"    Name : Wi-Fi\r\n    BSSID : 00:11:22:33:44:55\r\n    SSID : HomeNet\r\n", "HomeNet"},
        {"SSID : Cafe: Guest\r\n", "Cafe: Guest"},
        {"SSID :   spaced out  \r\n", "spaced out"},
        {"Name : Wi-Fi\nSSID : Last", "Last"},
        {"SSID : First\nSSID : Second\n", "First"},
        {"ssid : lower\nState : disconnected\n", ""},
        {"", ""},
    };
    for (auto [output, ssid] : cases) EXPECT_EQ(parseWindowsSSID(output), ssid) << output;
}

TEST(SSID, SplitLinesKeepsCarriageReturnsAndEmptyLines) {
    // Only '\n' splits, so "\r\n" leaves a trailing \r, and an empty input gives no lines at all.
    EXPECT_EQ(splitLines("a\r\n\nb"), (std::vector<std::string_view>{"a\r", "", "b"}));
    EXPECT_TRUE(splitLines("").empty());
}

TEST(SSID, NoWirelessInterfaceGivesAnEmptyName) {
    EXPECT_EQ(DetectSSID("no-such-interface-qv"), "");
}

}  // namespace
}  // namespace qv::discover
