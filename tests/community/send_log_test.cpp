/*
 * Tests Store, which keeps a send log in Preferences under sendLogKey. The log maps "OUI|category"
 * to the time that pair was last reported. Due returns, in input order and with repeats, the
 * reports whose pair is missing from the log or was stamped 180 or more days ago. MarkReported
 * stamps the current time and keeps the other entries.
 */
#include "community/send_log.h"

#include <thread>

#include <gtest/gtest.h>

#include "settings/scratch_dir.h"

namespace qv::community {
namespace {

using namespace std::chrono;

// Steps back from now in whole 24-hour days at nanosecond precision, the resolution Timestamp
// uses.
Timestamp daysAgo(int days) {
    return time_point_cast<nanoseconds>(system_clock::now()) - hours(24 * days);
}

// Each test gets its own scratch preferences file. store_ shares prefs_, so tests can write or
// read the raw log directly.
class SendLogTest : public ::testing::Test {
protected:
    settings::testing::ScratchDir dir_;
    std::shared_ptr<settings::Preferences> prefs_ = settings::Preferences::Open(dir_.path() / "p.json").value();
    Store store_{prefs_};
    const Report phone_{"A8:BB:CC", "mobile", "api"};
    const Report laptop_{"00:1A:2B", "computer", "local_generic"};
};

TEST_F(SendLogTest, PairIsDueAgainAfterOneHundredEightyDays) {
    ASSERT_TRUE(prefs_->SetText(sendLogKey, encodeSendLog({{"A8:BB:CC|mobile", daysAgo(179)},
                                                           {"00:1A:2B|computer", daysAgo(180)}})));
    const Report tablet{"A8:BB:CC", "tablet", "api"};
    // The tablet report shares the phone's prefix but not its category, so it is a new pair and
    // due. At 179 days the phone is still not due, and at 180 days the laptop is.
    EXPECT_EQ(store_.Due({laptop_, phone_, tablet, laptop_}), (std::vector<Report>{laptop_, tablet, laptop_}));
}

TEST_F(SendLogTest, MarkingRecordsNowAndKeepsOtherEntries) {
    // Marking an empty list leaves the key absent instead of writing an empty log.
    ASSERT_TRUE(store_.MarkReported({}));
    EXPECT_FALSE(prefs_->Has(sendLogKey));

    ASSERT_TRUE(store_.MarkReported({phone_}));
    ASSERT_TRUE(store_.MarkReported({laptop_, laptop_}));
    EXPECT_TRUE(store_.Due({phone_, laptop_}).empty());
    const SendLog log = decodeSendLog(prefs_->Text(sendLogKey));
    // Three reports were marked across two calls, but they form only two distinct pairs.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_LT(system_clock::now() - log.at("A8:BB:CC|mobile"), minutes(1));
}

TEST_F(SendLogTest, DamagedLogReadsAsEmpty) {
    // Text that is not an object of timestamps reads as an empty log, so the report becomes due
    // again instead of causing an error.
    for (const char* damaged : {"not json", "[]", R"({"A8:BB:CC|mobile":"yesterday"})", R"({"A8:BB:CC|mobile":5})"}) {
        ASSERT_TRUE(prefs_->SetText(sendLogKey, damaged));
        EXPECT_EQ(store_.Due({phone_}), std::vector<Report>{phone_}) << damaged;
    }
}

TEST_F(SendLogTest, OverlappingMarkingsKeepEachOther) {
    std::vector<std::thread> submissions;
    for (int t = 0; t < 4; ++t)
        submissions.emplace_back([this, t] {
            for (int i = 0; i < 5; ++i) {
                const std::string oui = "00:00:" + std::to_string(10 + t * 5 + i);
                // Four threads mark twenty distinct prefixes, 10 to 29. All twenty must end up in
                // the log, so concurrent marks must not overwrite each other's entries.
                ASSERT_TRUE(store_.MarkReported({Report{oui, "computer", "api"}}));
            }
        });
    for (auto& submission : submissions) submission.join();
    EXPECT_EQ(decodeSendLog(prefs_->Text(sendLogKey)).size(), 20u);
}

}  // namespace
}  // namespace qv::community
