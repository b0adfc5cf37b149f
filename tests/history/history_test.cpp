#include "history/history.h"

#include <thread>

#include <gtest/gtest.h>

#include "history/codec.h"
#include "settings/scratch_dir.h"

namespace qv::history {
namespace {

using namespace std::chrono;

Timestamp at(int minute) { return Timestamp(sys_days(year(2026) / 12 / 15)) + minutes(minute) + nanoseconds(500); }

Device device(std::string ip, std::string mac = "") {
    Device d;
    d.IP = std::move(ip);
    d.MAC = std::move(mac);
    return d;
}

Entry scan(int minute, std::string subnet = "192.168.1.23/24") {
    Entry e;
    e.Time = at(minute);
    e.Subnet = std::move(subnet);
    e.Devices.push_back(device("192.168.1.1", "aa:bb:cc:00:11:22"));
    return e;
}

class HistoryTest : public ::testing::Test {
protected:
    settings::testing::ScratchDir dir_;
    std::shared_ptr<settings::Preferences> prefs_ = settings::Preferences::Open(dir_.path() / "p.json").value();
    Store store_{prefs_};
};

TEST_F(HistoryTest, KeepsTheNewestTwentyNewestFirst) {
    EXPECT_TRUE(store_.All().empty());
    for (int i = 0; i < 21; ++i) ASSERT_TRUE(store_.Add(scan(i)));
    const auto all = store_.All();
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all.front().Time, at(20));
    EXPECT_EQ(all.back().Time, at(1));

    ASSERT_TRUE(store_.Clear());
    EXPECT_TRUE(store_.All().empty());
    EXPECT_FALSE(prefs_->Has("quorvalan.scanHistory"));
}

TEST_F(HistoryTest, DamagedValueReadsEmptyAndStaysUntilTheNextAdd) {
    for (const std::string damaged : {"not json", "{}", R"j([{"stopped":"yes"}])j", R"j([{"time":"yesterday"}])j",
                                      R"j([{"devices":[{"ip":1}]}])j", R"j([{"devices":{}}])j", "[1]"}) {
        ASSERT_TRUE(prefs_->SetText("quorvalan.scanHistory", damaged));
        EXPECT_TRUE(store_.All().empty()) << damaged;
        EXPECT_EQ(prefs_->Text("quorvalan.scanHistory"), damaged);
        ASSERT_TRUE(store_.Add(scan(1)));
        EXPECT_EQ(store_.All(), std::vector<Entry>{scan(1)}) << damaged;
    }
}

TEST(HistoryCodec, WritesCompactJSONWithoutEmptyValues) {
    Entry plain = scan(0);
    Entry full = scan(1, "10.0.0.5/8");
    full.Network = "Home \"5G\"";
    full.Stopped = true;
    full.Devices = {{"10.0.0.1", "02:00:00:00:00:01", "nas.local", true, "Acme <Inc>", "Maybe Co", "computer (high)",
                     "virtualized: kvm", true, true, true, "why"}};
    const std::string text = encodeEntries({full, plain});
    const std::string expected =
        R"j([{"time":")j" + formatRFC3339Local(full.Time) +
        R"j(","subnet":"10.0.0.5/8","network":"Home \"5G\"","stopped":true,"devices":[{"ip":"10.0.0.1",)j"
        R"j("mac":"02:00:00:00:00:01","hostname":"nas.local","enriched":true,"organization":"Acme \u003cInc\u003e",)j"
        R"j("possible_organization":"Maybe Co","device_label":"computer (high)","notes":"virtualized: kvm",)j"
        R"j("randomized":true,"vendor_known":true,"virtualized":true,"explanation":"why"}]},)j"
        R"j({"time":")j" + formatRFC3339Local(plain.Time) +
        R"j(","subnet":"192.168.1.23/24","devices":[{"ip":"192.168.1.1","mac":"aa:bb:cc:00:11:22","enriched":false}]}])j";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(decodeEntries(text), (std::vector<Entry>{full, plain}));
}

TEST(HistoryCodec, ReadsAnyTimeFormNullsAndUnknownKeys) {
    const auto decoded = decodeEntries(
        R"j([{"time":"2026-12-15t01:00:00.0000005+01:00","subnet":"10.0.0.0/24","network":null,"extra":[1],)j"
        R"j("devices":[{"ip":"10.0.0.2","hostname":null,"future":true}]},{"subnet":"x"}])j");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[0].Time, at(0));
    EXPECT_EQ((*decoded)[0].Network, "");
    EXPECT_EQ((*decoded)[0].Devices, std::vector<Device>{device("10.0.0.2")});
    EXPECT_TRUE((*decoded)[1].Devices.empty());
}

TEST_F(HistoryTest, OverlappingAddsKeepEachOther) {
    std::vector<std::thread> adders;
    for (int t = 0; t < 2; ++t)
        adders.emplace_back([this, t] {
            for (int i = 0; i < 5; ++i) ASSERT_TRUE(store_.Add(scan(t * 10 + i)));
        });
    for (auto& adder : adders) adder.join();
    EXPECT_EQ(store_.All().size(), 10u);
}

}  // namespace
}  // namespace qv::history
