/*
 * Table-driven checks of three helpers behind the scan status line: summarizeStatus shortens long
 * status texts, formatScanDuration writes an elapsed time with units, and resultsByMAC files
 * vendor lookup results by MAC address. Each loop streams its input into the failure message so
 * that a failing row names itself.
 */
#include <gtest/gtest.h>

#include "ui/scan/lookup_match.h"
#include "ui/scan/status_text.h"

namespace qv::ui {
namespace {

using namespace std::chrono_literals;

TEST(SummarizeStatus, KeepsShortTextsAndCutsLongOnesAtTheColonOrAByteLimit) {
    const std::string fortySix(46, 'a');
    const std::string fortySeven(47, 'a');
    struct Case {
        std::string text, summary, full;
    };
    // At 46 bytes a text passes untouched and full stays empty; at 47 bytes it becomes 45 bytes
    // plus an ellipsis, and full keeps the whole text. In the é row, a cut after byte 45 would
    // land inside the first two-byte é, so the summary backs off to 44 bytes.
    const Case cases[] = {
        {fortySix, fortySix, ""},
        {fortySeven, std::string(45, 'a') + "…", fortySeven},
        {"Scan failed: discover: no usable interface was found on this computer",
         "Scan failed…", "Scan failed: discover: no usable interface was found on this computer"},
        // A colon past byte 46 does not count.
        {std::string(50, 'b') + ": x", std::string(45, 'b') + "…", std::string(50, 'b') + ": x"},
        // A colon at byte 0 does not count either.
        {": " + std::string(50, 'c'), ": " + std::string(43, 'c') + "…", ": " + std::string(50, 'c')},
        // Never cut inside a character: "é" is two bytes.
        {std::string(44, 'd') + "éé", std::string(44, 'd') + "…", std::string(44, 'd') + "éé"},
    };
    for (const Case& k : cases) {
        const StatusSummary s = summarizeStatus(k.text);
        EXPECT_EQ(s.summary, k.summary) << k.text;
        EXPECT_EQ(s.full, k.full) << k.text;
    }
}

TEST(FormatScanDuration, RoundsToTenthsAndNamesTheUnits) {
    // Rounding is to tenths of a second: 949ms is 0.9s, shown as "900ms", while 950ms rounds to
    // 1.0s and shows as "1s". A whole tenth drops its ".0", so 59,960ms becomes 60.0s and carries
    // into "1m0s". Minutes never roll into hours, as in "62m5.1s".
    const std::pair<std::chrono::nanoseconds, std::string> cases[] = {
        {0ns, "0s"},          {40ms, "0s"},         {50ms, "100ms"},      {800ms, "800ms"},
        {949ms, "900ms"},     {950ms, "1s"},        {4'260ms, "4.3s"},    {12'020ms, "12s"},
        {59'960ms, "1m0s"},   {62'500ms, "1m2.5s"}, {90'000ms, "1m30s"},  {3'725'100ms, "62m5.1s"},
    };
    for (const auto& [duration, expected] : cases) EXPECT_EQ(formatScanDuration(duration), expected) << duration.count();
}

apiclient::Result result(std::string input, std::string mac, std::string vendor, bool failed = false) {
    apiclient::Result r;
    r.Input = std::move(input);
    r.MAC = std::move(mac);
    r.Organization = std::move(vendor);
    if (failed) r.Error = "invalid";
    return r;
}

TEST(ResultsByMAC, FilesEachResultUnderInputMACAndPosition) {
    const std::vector<std::string> macs = {"aa:aa:aa:00:00:01", "aa:aa:aa:00:00:02", "aa:aa:aa:00:00:03"};
    // Answered in another order and notation; the second failed.
    const std::vector<apiclient::Result> results = {
        result("AA-AA-AA-00-00-03", "AA:AA:AA:00:00:03", "three"),
        result("aa:aa:aa:00:00:09", "", "nine", true),
        result("AAAA.AA00.0001", "", "one"),
    };
    // The first result's MAC keys it as 03. The third has no MAC, so its dotted input keys it as
    // 01, and its position (index 2) keys it as 03 as well, overwriting the first. The failed
    // second result is filed under neither 09 nor 02.
    const auto byMAC = resultsByMAC(results, macs);
    EXPECT_EQ(*byMAC.at("aaaaaa000001")->Organization, "one");
    EXPECT_EQ(*byMAC.at("aaaaaa000003")->Organization, "one") << "the positional key of a later result wins";
    EXPECT_FALSE(byMAC.contains("aaaaaa000009"));
    EXPECT_FALSE(byMAC.contains("aaaaaa000002"));
}

}  // namespace
}  // namespace qv::ui
