#include "presence/comparison.h"

#include <gtest/gtest.h>

#include "presence/mac_key.h"
#include "presence/network_identity.h"

namespace qv::presence {
namespace {

using namespace std::chrono;

Timestamp at(int minute) { return Timestamp(sys_days(year(2026) / 12 / 16)) + minutes(minute); }

history::Entry scan(int minute, std::vector<std::pair<std::string, std::string>> ipAndMac,
                    std::string subnet = "192.168.1.23/24") {
    history::Entry e;
    e.Time = at(minute);
    e.Subnet = std::move(subnet);
    for (auto& [ip, mac] : ipAndMac) {
        history::Device d;
        d.IP = ip;
        d.MAC = mac;
        e.Devices.push_back(std::move(d));
    }
    return e;
}

TEST(MacKey, ReadsEveryFormAndTellsRandomisedAddresses) {
    EXPECT_EQ(macKey("AA-BB-CC-00-11-22"), "aa:bb:cc:00:11:22");
    EXPECT_EQ(macKey(" aabb.cc00.1122 "), "aa:bb:cc:00:11:22");
    EXPECT_EQ(macKey(""), "");
    EXPECT_EQ(macKey("aa:bb:cc:00:11"), "");
    EXPECT_TRUE(isRandomizedMac("da:a1:19:00:00:01"));   // 0xda has bit 0x02
    EXPECT_TRUE(isRandomizedMac("02:00:00:00:00:01"));
    EXPECT_FALSE(isRandomizedMac("d8:a1:19:00:00:01"));
    EXPECT_FALSE(isRandomizedMac("not a mac"));
}

TEST(SameNetwork, SubnetThenGatewayThenWifiName) {
    struct Case {
        NetworkIdentity a, b;
        bool same;
    } cases[] = {
        {{"192.168.1.0/24", "", ""}, {"192.168.1.0/24", "", ""}, true},
        {{"192.168.1.0/24", "", ""}, {"192.168.2.0/24", "", ""}, false},
        {{"192.168.1.0/24", "", ""}, {"192.168.1.0/25", "", ""}, false},
        {{"192.168.1.0/24", "a8:00:00:00:00:01", "Home"}, {"192.168.1.0/24", "a8:00:00:00:00:01", "Other"}, true},
        {{"192.168.1.0/24", "a8:00:00:00:00:01", "Home"}, {"192.168.1.0/24", "a8:00:00:00:00:02", "Home"}, false},
        // One side lacks the gateway: the Wi-Fi names decide.
        {{"192.168.1.0/24", "a8:00:00:00:00:01", "Home"}, {"192.168.1.0/24", "", "Cafe"}, false},
        {{"192.168.1.0/24", "a8:00:00:00:00:01", "Home"}, {"192.168.1.0/24", "", "Home"}, true},
        {{"192.168.1.0/24", "", "Home"}, {"192.168.1.0/24", "", ""}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameNetwork(c.a, c.b), c.same) << c.a.Subnet << " " << c.a.GatewayMAC << " " << c.a.WifiName
                                                 << " / " << c.b.Subnet << " " << c.b.GatewayMAC << " " << c.b.WifiName;
    }
}

// The computer's own address changes with DHCP; the network does not.
TEST(SameNetwork, IdentityOfAnEntryIsItsNetworkNotThisComputersAddress) {
    auto a = scan(0, {}, "192.168.1.23/24");
    auto b = scan(1, {}, "192.168.1.57/24");
    b.GatewayMAC = "A8-00-00-00-00-01";
    EXPECT_EQ(identityOf(a).Subnet, "192.168.1.0/24");
    EXPECT_EQ(identityOf(b).GatewayMAC, "a8:00:00:00:00:01");
    EXPECT_TRUE(sameNetwork(identityOf(a), identityOf(b)));
    EXPECT_EQ(identityOf(scan(0, {}, "not cidr")).Subnet, "not cidr");
}

TEST(Compare, FirstScanOfANetworkMarksNothing) {
    const auto current = scan(10, {{"192.168.1.2", "a8:00:00:00:00:02"}});
    const std::vector<history::Entry> others{scan(5, {{"10.0.0.2", "a8:00:00:00:00:09"}}, "10.0.0.5/24")};
    for (const auto& earlier : {std::vector<history::Entry>{}, others}) {
        const auto result = compare(current, earlier);
        EXPECT_TRUE(result.FirstScan);
        EXPECT_FALSE(result.Since);
        EXPECT_TRUE(result.New.empty());
        EXPECT_TRUE(result.Missing.empty());
        EXPECT_TRUE(result.LastSeen.empty());
    }
}

TEST(Compare, NewPrivateMissingAndLastSeen) {
    // Newest first, with another network's scan between.
    const std::vector<history::Entry> earlier{
        scan(20, {{"192.168.1.2", "a8:00:00:00:00:02"}, {"192.168.1.3", "a8:00:00:00:00:03"}, {"192.168.1.9", ""}}),
        scan(15, {{"10.0.0.4", "a8:00:00:00:00:04"}}, "10.0.0.5/24"),
        scan(10, {{"192.168.1.5", "a8:00:00:00:00:05"}}),
    };
    const auto current = scan(30, {
                                      {"192.168.1.2", "A8:00:00:00:00:02"},  // seen, other spelling
                                      {"192.168.1.40", "a8:00:00:00:00:05"},  // seen two scans ago, new IP
                                      {"192.168.1.4", "a8:00:00:00:00:04"},   // seen only on the other network
                                      {"192.168.1.6", "da:00:00:00:00:06"},   // private address
                                      {"192.168.1.7", ""},                     // no MAC: never new
                                  });
    const auto result = compare(current, earlier);
    EXPECT_FALSE(result.FirstScan);
    EXPECT_EQ(result.Since, at(20));
    EXPECT_EQ(result.New, (std::set<std::string>{"a8:00:00:00:00:04"}));
    EXPECT_EQ(result.NewPrivate, (std::set<std::string>{"da:00:00:00:00:06"}));
    ASSERT_EQ(result.Missing.size(), 1u);  // the row without a MAC is never missing
    EXPECT_EQ(result.Missing[0].IP, "192.168.1.3");
    EXPECT_EQ(result.LastSeen, (std::map<std::string, Timestamp>{
                                   {"a8:00:00:00:00:02", at(20)}, {"a8:00:00:00:00:03", at(20)},
                                   {"a8:00:00:00:00:05", at(10)}}));
}

// A lookup may say a MAC is randomised when its bit does not; a stopped scan
// did not sweep every address, so its absentees are not missing.
TEST(Compare, LookupRandomisedFlagAndStoppedScans) {
    const std::vector<history::Entry> earlier{scan(20, {{"192.168.1.2", "a8:00:00:00:00:02"}})};
    auto current = scan(30, {{"192.168.1.8", "a8:00:00:00:00:08"}});
    current.Devices[0].Randomized = true;
    current.Stopped = true;
    const auto result = compare(current, earlier);
    EXPECT_TRUE(result.New.empty());
    EXPECT_EQ(result.NewPrivate, (std::set<std::string>{"a8:00:00:00:00:08"}));
    EXPECT_TRUE(result.Missing.empty());
}

// A device away for one scan is not new when it comes back, and the baseline
// is the newest scan by time, whatever order the list is in.
TEST(Compare, ADeviceBackAfterOneMissingScanIsNotNew) {
    const std::vector<history::Entry> earlier{
        scan(10, {{"192.168.1.2", "a8:00:00:00:00:02"}, {"192.168.1.3", "a8:00:00:00:00:03"}}),
        scan(20, {{"192.168.1.2", "a8:00:00:00:00:02"}}),
    };
    const auto result = compare(scan(30, {{"192.168.1.3", "a8:00:00:00:00:03"}}), earlier);
    EXPECT_TRUE(result.New.empty());
    EXPECT_EQ(result.Since, at(20));
    ASSERT_EQ(result.Missing.size(), 1u);
    EXPECT_EQ(result.Missing[0].MAC, "a8:00:00:00:00:02");
}

// Only the newest scan of the same network, complete and with the same MACs
// in any order and at any address, may be refreshed.
TEST(UnchangedScan, OnlyTheNewestCompleteScanOfTheNetworkWithTheSameMACs) {
    const auto a = std::pair<std::string, std::string>{"192.168.1.2", "a8:00:00:00:00:02"};
    const auto b = std::pair<std::string, std::string>{"192.168.1.3", "a8:00:00:00:00:03"};
    const auto bMoved = std::pair<std::string, std::string>{"192.168.1.9", "A8-00-00-00-00-03"};
    auto stopped = scan(20, {a, b});
    stopped.Stopped = true;
    struct Case {
        const char* name;
        std::vector<history::Entry> earlier;
        history::Entry current;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {"first scan", {}, scan(30, {a, b}), std::nullopt},
        {"same, other order and address", {scan(20, {a, b})}, scan(30, {bMoved, a}), 0},
        {"another network in front", {scan(25, {a, b}, "10.0.0.5/24"), scan(20, {a, b})}, scan(30, {a, b}), 1},
        {"one gone", {scan(20, {a, b})}, scan(30, {a}), std::nullopt},
        {"one joined", {scan(20, {a})}, scan(30, {a, b}), std::nullopt},
        {"only an older scan is the same", {scan(20, {a}), scan(10, {a, b})}, scan(30, {a, b}), std::nullopt},
        {"newest by time, not by place", {scan(10, {a}), scan(20, {a, b})}, scan(30, {a, b}), 1},
        {"the newest was stopped", {stopped}, scan(30, {a, b}), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(unchangedScan(c.current, c.earlier), c.expected) << c.name;
}

}  // namespace
}  // namespace qv::presence
