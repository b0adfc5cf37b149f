/*
 * Tests watch mode. Covered are parseWatchInterval and the --watch and --state flags,
 * WatchPrinter's line per change and closing summary as a table or JSON, and loadWatchState
 * reading a saved presence::Tracker. Printed times follow the local time zone, so the printer
 * tests pin TZ to UTC and restore it afterwards. The state test works in a temp directory named
 * after the process id and removes it at the end.
 */
#include "app/scan_watch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/scan_cli.h"

namespace qv::app {
namespace {

using namespace std::chrono;
using Args = std::vector<const char*>;

TEST(WatchInterval, AWholeNumberAndAUnitOfAtLeastTenSeconds) {
    EXPECT_EQ(parseWatchInterval("30s"), seconds(30));
    EXPECT_EQ(parseWatchInterval("10s"), seconds(10));
    EXPECT_EQ(parseWatchInterval("5m"), minutes(5));
    EXPECT_EQ(parseWatchInterval("24h"), hours(24));
    // Only a whole number with a lowercase s, m or h, from 10s to 24h, is accepted. The rejections
    // cover too short, zero, a sign, a missing unit or number, a fraction, a space, an uppercase
    // unit, more than 24h, and a count that overflows. Every error starts with the same sentence.
    for (const char* bad : {"9s", "0m", "-5m", "+5m", "5", "m", "", "1.5m", "5 m", "5M", "25h", "99999999999999999999s"}) {
        const auto interval = parseWatchInterval(bad);
        ASSERT_FALSE(interval) << bad;
        EXPECT_TRUE(interval.error().starts_with("--watch needs an interval such as 30s, 5m or 1h, from 10s to 24h"))
            << interval.error();
    }
    auto options = parseScanCommandLine(Args{"--watch", "5m", "--state=/tmp/w.json", "--json"});
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->watch, minutes(5));
    EXPECT_EQ(options->stateFile, "/tmp/w.json");
    // Through the command line, the rejected value is quoted at the end of the message.
    EXPECT_EQ(parseScanCommandLine(Args{"--watch=5s"}).error(),
              R"(--watch needs an interval such as 30s, 5m or 1h, from 10s to 24h, not "5s")");
    EXPECT_EQ(parseScanCommandLine(Args{"--state", "w.json"}).error(), "--state goes with --watch");
    // A --watch with no value gets the message without the range and the value.
    EXPECT_EQ(parseScanCommandLine(Args{"--watch"}).error(), "--watch needs an interval such as 30s, 5m or 1h");
}

// at(n) is n seconds after 08:00 on a fixed day. With TZ=UTC, at(5) prints as 08:00:05.
Timestamp at(int second) { return Timestamp(sys_days(year(2026) / 12 / 16)) + hours(8) + seconds(second); }

// Feeds every change and then finish to one printer, and returns the lines in the order they were
// emitted. Each callback call is one line.
std::vector<std::string> printed(bool json, bool withVendor, const std::vector<presence::Change>& changes,
                                 const WatchTotals& totals) {
    std::vector<std::string> lines;
    WatchPrinter printer(json, withVendor, [&](std::string_view line) { lines.emplace_back(line); });
    for (const auto& change : changes) printer.change(change);
    printer.finish(totals);
    return lines;
}

class WatchPrinterTest : public ::testing::Test {
protected:
    // The local time zone decides the printed times.
    void SetUp() override {
        // Saves any existing TZ, so TearDown can put it back, or unset it if it was absent. tzset
        // makes the change take effect.
        const char* tz = std::getenv("TZ");
        if (tz) savedTZ_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (savedTZ_) ::setenv("TZ", savedTZ_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

    // The changes are new, gone, back and new. The 700 ms on the first is dropped in the output.
    // The last field marks a randomised address. The vendors include an empty string, an escape
    // sequence and "unregistered".
    const std::vector<presence::Change> changes_{
        {presence::ChangeKind::New, at(5) + milliseconds(700), "10.77.0.77", "a8:00:00:00:00:77", "Acme", false},
        {presence::ChangeKind::Gone, at(65), "10.77.0.17", "a0:36:9f:61:2e:17", "", false},
        {presence::ChangeKind::Back, at(125), "10.77.0.6", "da:00:00:00:00:06", "Evil\x1b[2J", true},
        {presence::ChangeKind::New, at(185), "10.77.0.8", "0a:00:00:00:00:08", "unregistered", true},
    };
    const WatchTotals totals_{.passes = 4, .newDevices = 1, .gone = 1, .back = 1, .present = 9,
                              .subnet = "10.77.0.10/24"};

private:
    std::optional<std::string> savedTZ_;
};

TEST_F(WatchPrinterTest, TableLinesWithTimeKindAddressMACAndVendor) {
    // A gone row with no vendor ends right after the MAC. A randomised address adds "(private
    // address)". A vendor with controls is quoted and escaped as in the scan table.
    EXPECT_EQ(printed(false, true, changes_, totals_),
              (std::vector<std::string>{
                  "2026-12-16 08:00:05  new   10.77.0.77       a8:00:00:00:00:77  Acme\n",
                  "2026-12-16 08:01:05  gone  10.77.0.17       a0:36:9f:61:2e:17\n",
                  "2026-12-16 08:02:05  back  10.77.0.6        da:00:00:00:00:06  \"Evil\\x1b[2J\"  (private address)\n",
                  "2026-12-16 08:03:05  new   10.77.0.8        0a:00:00:00:00:08  unregistered  (private address)\n",
                  "Watch of 10.77.0.10/24 ended after 4 passes: 1 new, 1 gone, 1 back; 9 devices present.\n",
              }));
}

TEST_F(WatchPrinterTest, JSONObjectsPerChangeAndASummary) {
    EXPECT_EQ(
        printed(true, true, changes_, totals_),
        (std::vector<std::string>{
            R"({"change":"new","time":"2026-12-16T08:00:05Z","ip":"10.77.0.77","mac":"a8:00:00:00:00:77","vendor":"Acme","randomized":false})"
            "\n",
            R"({"change":"gone","time":"2026-12-16T08:01:05Z","ip":"10.77.0.17","mac":"a0:36:9f:61:2e:17","vendor":null,"randomized":false})"
            "\n",
            R"({"change":"back","time":"2026-12-16T08:02:05Z","ip":"10.77.0.6","mac":"da:00:00:00:00:06","vendor":"Evil\u001b[2J","randomized":true})"
            "\n",
            // The table's "unregistered" names no vendor.
            R"({"change":"new","time":"2026-12-16T08:03:05Z","ip":"10.77.0.8","mac":"0a:00:00:00:00:08","vendor":null,"randomized":true})"
            "\n",
            R"({"watch_done":true,"subnet":"10.77.0.10/24","passes":4,"new":1,"gone":1,"back":1,"present":9})"
            "\n",
        }));
    // --no-vendor: no vendor member, as for devices.
    EXPECT_EQ(printed(true, false, {changes_[0]}, totals_)[0],
              R"({"change":"new","time":"2026-12-16T08:00:05Z","ip":"10.77.0.77","mac":"a8:00:00:00:00:77","randomized":false})"
              "\n");
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// There are three cases in turn. A missing file gives a tracker with no baseline. A saved tracker
// loads equal to the original with nothing said. A truncated file gives a fresh tracker and one
// message naming where the damaged copy went.
TEST(WatchState, ASavedStateIsUsedAndADamagedOneKeptAside) {
    const auto dir = std::filesystem::temp_directory_path() / ("qv-watch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "state.json";
    std::vector<std::string> said;
    const auto err = [&](std::string_view line) { said.emplace_back(line); };

    auto none = loadWatchState(file, err);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->baselineSet());

    presence::Tracker tracker;
    tracker.pass(at(0), {{"10.77.0.2", "a8:00:00:00:00:02", "Acme"}});
    std::ofstream(file) << tracker.toJson();
    auto saved = loadWatchState(file, err);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, tracker);
    EXPECT_TRUE(said.empty());

    std::ofstream(file) << "{\"version\":1,";
    auto damaged = loadWatchState(file, err);
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(damaged->baselineSet());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("this watch sets a new baseline"), std::string::npos) << said[0];
    // The damaged file is moved aside, not copied, so nothing is left at the original path.
    EXPECT_FALSE(std::filesystem::exists(file));
    int copies = 0;
    // The directory should now hold only the damaged copy: its name starts with
    // state.json.damaged-, the message names its path, and it holds the original bytes.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_TRUE(entry.path().filename().string().starts_with("state.json.damaged-"));
        EXPECT_NE(said[0].find(entry.path().string()), std::string::npos);
        EXPECT_EQ(readAll(entry.path()), "{\"version\":1,");
        ++copies;
    }
    EXPECT_EQ(copies, 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv::app
