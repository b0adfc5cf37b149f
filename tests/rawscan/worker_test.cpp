/*
 * Checks the JSON lines a scan worker writes: one per answering host, and a closing line with how
 * many addresses were probed out of the total. Also checks that RunWorker writes nothing when the
 * range is rejected.
 */
#include "rawscan/worker.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::rawscan {
namespace {

TEST(WireLine, IsCompactJSONInKeyOrder) {
    Result result{*Ipv4::parse("10.77.0.2"), {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}, {}};
    EXPECT_EQ(wireLine(result), R"({"ip":"10.77.0.2","mac":"0a:1b:2c:3d:4e:5f","rechecked":true})");
    // rechecked is true only while ConfirmedBeforeScan is empty; setting it to twelve seconds
    // turns it false.
    result.ConfirmedBeforeScan = std::chrono::seconds(12);
    EXPECT_EQ(wireLine(result), R"({"ip":"10.77.0.2","mac":"0a:1b:2c:3d:4e:5f","rechecked":false})");
    // Readers of the first three keys see the same line as ever.
    EXPECT_EQ(closingWireLine({12, 254}), R"({"ip":"","mac":"","done":true,"probed":12,"total":254})");
}

TEST(RunWorker, WritesOnlyTheClosingLineWhenNothingIsProbed) {
    Context ended;
    ended.cancel();
    const struct {
        Context ctx;
        const char* cidr;
        const char* out;
    } cases[] = {
        {Context(), "10.0.0.8/31", "{\"ip\":\"\",\"mac\":\"\",\"done\":true,\"probed\":0,\"total\":0}\n"},
        {ended, "10.0.0.0/24", "{\"ip\":\"\",\"mac\":\"\",\"done\":true,\"probed\":0,\"total\":254}\n"},
    };
    // The /31 range has no hosts, so its total is 0; the cancelled context starts no probe, so 0
    // of 254 are probed. Both still end with the closing line and its newline.
    for (const auto& c : cases) {
        std::string out;
        EXPECT_TRUE(RunWorker(c.ctx, "lan0", c.cidr, [&](std::string_view line) { out += line; }));
        EXPECT_EQ(out, c.out) << c.cidr;
    }
}

TEST(RunWorker, RejectedRangeWritesNothing) {
    std::string out;
    auto result = RunWorker(Context(), "lan0", "10.0.0.0/15", [&](std::string_view line) { out += line; });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), R"(rawscan: "10.0.0.0/15" has an unreasonable host range (17 host bits))");
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace qv::rawscan
