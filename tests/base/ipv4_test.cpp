/*
 * Checks the IPv4 helpers. Ipv4::parse accepts only strict dotted decimal, and parseCIDR splits an
 * address from its prefix for either family. hostAddresses lists the usable hosts of a /16 to /30
 * network, and formatMAC writes six bytes as lower-case hex pairs.
 */
#include "base/ipv4.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Ipv4, ParsesStrictDottedDecimalOnly) {
    EXPECT_EQ(Ipv4::parse("192.168.1.77")->toString(), "192.168.1.77");
    EXPECT_EQ(Ipv4::parse("0.0.0.0")->value, 0u);
    // Leading zeros, a trailing space, empty or extra octets, letters and octets above 255 all
    // make parse return an empty result.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1.2.3.4 ", "a.b.c.d", "1..2.3"}) {
        EXPECT_FALSE(Ipv4::parse(bad)) << bad;
    }
}

TEST(Ipv4, ParseCIDRTellsFamiliesApartAndRejectsGarbage) {
    auto v4 = parseCIDR("10.77.0.9/24");
    ASSERT_TRUE(v4);
    EXPECT_TRUE(v4->isIPv4);
    EXPECT_EQ(v4->address.toString(), "10.77.0.9");
    EXPECT_EQ(v4->prefixLength, 24);

    auto v6 = parseCIDR("fe80::1/64");
    ASSERT_TRUE(v6);
    EXPECT_FALSE(v6->isIPv4);
    // maskBits is the family's full width, 128 for IPv6, and is kept apart from the number after
    // the slash.
    EXPECT_EQ(v6->maskBits, 128);

    for (const char* bad : {"garbage", "10.0.0.0", "10.0.0.0/33", "10.0.0.0/-1", "10.0.0.0/", "10.0.0.0/024"}) {
        auto parsed = parseCIDR(bad);
        ASSERT_FALSE(parsed) << bad;
        // On failure the message is a fixed prefix followed by the input, repeated word for word.
        EXPECT_EQ(parsed.error().message(), std::string("invalid CIDR address: ") + bad);
    }
}

TEST(Ipv4, HostAddressesSkipNetworkAndBroadcastWithinSlash16ToSlash31) {
    auto hosts = hostAddresses(*Ipv4::parse("192.168.1.77"), 24);
    // A /24 holds 256 addresses; removing the network .0 and the broadcast .255 leaves 254,
    // whatever the input's own host bits are.
    ASSERT_EQ(hosts.size(), 254u);
    EXPECT_EQ(hosts.front().toString(), "192.168.1.1");
    EXPECT_EQ(hosts.back().toString(), "192.168.1.254");

    const auto wide = hostAddresses(*Ipv4::parse("10.1.2.3"), 16);
    // 65,536 addresses minus network and broadcast gives 65,534, the largest list allowed.
    ASSERT_EQ(wide.size(), 65534u);
    EXPECT_EQ(wide.back().toString(), "10.1.255.254");

    EXPECT_EQ(hostAddresses(*Ipv4::parse("10.0.0.5"), 30).size(), 2u);
    // A /31 or /32 has nothing left once network and broadcast are removed, and prefixes wider
    // than /16 are refused, so each gives an empty list.
    for (int prefix : {31, 32, 15, 8, 0}) EXPECT_TRUE(hostAddresses(*Ipv4::parse("10.0.0.1"), prefix).empty()) << prefix;
}

TEST(Ipv4, FormatMACUsesTwoLowerCaseDigitsPerByte) {
    const std::uint8_t mac[] = {0x0A, 0x00, 0xBE, 0xef, 0x01, 0xFF};
    EXPECT_EQ(formatMAC(mac), "0a:00:be:ef:01:ff");
}

}  // namespace
}  // namespace qv
