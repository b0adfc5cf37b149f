/*
 * Checks that hostsInCIDR lists the usable IPv4 host addresses of a range, leaving out the network
 * and broadcast addresses, and rejects bad ranges with fixed messages.
 */
#include "rawscan/hosts.h"

#include <gtest/gtest.h>

namespace qv::rawscan {
namespace {

TEST(HostsInCIDR, ListsHostAddressesOfTheRange) {
    auto hosts = hostsInCIDR("192.168.1.77/24");
    ASSERT_TRUE(hosts);
    ASSERT_EQ(hosts->size(), 254u);
    EXPECT_EQ(hosts->front().toString(), "192.168.1.1");
    EXPECT_EQ(hosts->back().toString(), "192.168.1.254");
    EXPECT_EQ(hostsInCIDR("10.0.0.0/16")->size(), 65534u);
    // A /31 has one host bit, so dropping both ends leaves no address; it is accepted but empty,
    // while /32 is refused.
    EXPECT_TRUE(hostsInCIDR("10.0.0.8/31")->empty());
}

TEST(HostsInCIDR, RejectsRangesWithTheirExactMessages) {
    const struct {
        const char* cidr;
        const char* message;
    } cases[] = {
        {"garbage", R"(rawscan: invalid CIDR "garbage": invalid CIDR address: garbage)"},
        {"10.0.0.1", R"(rawscan: invalid CIDR "10.0.0.1": invalid CIDR address: 10.0.0.1)"},
        {"fd00::/120", R"(rawscan: "fd00::/120" is not an IPv4 CIDR)"},
        {"10.0.0.0/15", R"(rawscan: "10.0.0.0/15" has an unreasonable host range (17 host bits))"},
        {"10.0.0.1/32", R"(rawscan: "10.0.0.1/32" has an unreasonable host range (0 host bits))"},
    };
    for (const auto& c : cases) {
        auto hosts = hostsInCIDR(c.cidr);
        ASSERT_FALSE(hosts) << c.cidr;
        EXPECT_EQ(hosts.error().message(), c.message);
    }
}

}  // namespace
}  // namespace qv::rawscan
