#include "vendordb/extract.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv::vendordb {
namespace {

std::vector<std::string> extract(std::string_view text) {
    std::vector<std::string> out;
    for (const auto mac : extractMacs(text)) out.emplace_back(mac);
    return out;
}

using Macs = std::vector<std::string>;

TEST(Extract, IpNeighOutput) {
    EXPECT_EQ(extract("192.168.1.1 dev wlan0 lladdr 3c:22:fb:12:34:56 REACHABLE\n"
                      "192.168.1.20 dev wlan0 lladdr f4:bd:9e:00:00:01 STALE\n"
                      "192.168.1.33 dev wlan0 FAILED\n"
                      "fe80::3e22:fbff:fe12:3456 dev wlan0 lladdr 3c:22:fb:12:34:56 router STALE\n"
                      "192.168.1.21 dev wlan0 lladdr 52:54:00:ab:cd:ef DELAY\n"),
              (Macs{"3c:22:fb:12:34:56", "f4:bd:9e:00:00:01", "52:54:00:ab:cd:ef"}));
}

TEST(Extract, DhcpLeaseFiles) {
    // dnsmasq: the client id 01:<mac> is seven groups and not a MAC address.
    EXPECT_EQ(extract("1765800000 3c:22:fb:12:34:56 192.168.1.50 iphone 01:3c:22:fb:12:34:56\n"
                      "1765800100 02:42:ac:11:00:02 192.168.1.51 * *\n"),
              (Macs{"3c:22:fb:12:34:56", "02:42:ac:11:00:02"}));
    // ISC dhcpd.
    EXPECT_EQ(extract("lease 10.0.0.7 {\n  starts 1 2026/12/14 10:00:00;\n  hardware ethernet 00:50:56:AA:BB:CC;\n"
                      "  uid \"\\001\\000PV\\252\\273\\314\";\n}\n"
                      "lease 10.0.0.8 {\n  hardware ethernet 00:50:56:aa:bb:cc;\n}\n"),
              (Macs{"00:50:56:AA:BB:CC"}));
}

TEST(Extract, LogLinesAndOtherNotations) {
    EXPECT_EQ(extract("Dec 15 10:00:01 gw dhcpd[812]: DHCPACK on 192.168.1.50 to 3c:22:fb:12:34:56 (iPhone) via "
                      "eth0\n"
                      "Dec 15 10:00:02 sw01 %SW_MATM-4-MACFLAP_NOTIF: Host 0050.56aa.bbcc in vlan 10 is flapping\n"
                      "Interface: 192.168.1.23 --- 0x4\n  192.168.1.1    F4-BD-9E-00-00-01     dynamic\n"
                      "seen 3C:22:FB:12:34:56 again."),
              (Macs{"3c:22:fb:12:34:56", "0050.56aa.bbcc", "F4-BD-9E-00-00-01"}));
}

TEST(Extract, IgnoresLookAlikes) {
    for (const char* text : {
             "2026-12-15 10:00:01",                   // dates and times
             "fe80::a00:27ff:fe4e:66a1",              // IPv6
             "2001:db8:aa:bb:cc:dd:ee:ff",            // IPv6 with MAC-like groups
             "MAC=ff:ff:ff:ff:ff:ff:3c:22:fb:12:34:56:08:00",  // a frame header run
             "aa:bb:cc:dd:ee",                        // five groups
             "aabbccddeeff",                          // bare digits in prose are too ambiguous
             "xaa:bb:cc:dd:ee:ffy",                   // part of a longer word
             "aa:bb:cc:dd:ee:fg",
             "aa:bb-cc:dd:ee:ff",
             "",
         }) {
        EXPECT_EQ(extract(text), Macs{}) << text;
    }
    // A different separator next to the address does not join it.
    EXPECT_EQ(extract("eth0-aa:bb:cc:dd:ee:ff.local"), Macs{"aa:bb:cc:dd:ee:ff"});
}

}  // namespace
}  // namespace qv::vendordb
