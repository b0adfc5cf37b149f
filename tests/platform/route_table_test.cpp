#include "platform/linux/route_table.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

// As the kernel prints it on a little-endian machine: 0101A8C0 is 192.168.1.1.
constexpr std::string_view kTable =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
    "eth0\t00000000\tFE01A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
    "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
    "wlan0\t00000000\t0100000A\t0001\t0\t0\t50\t00000000\t0\t0\t0\n"
    "wlan0\t0000000A\t00000000\t0001\t0\t0\t50\t000000FF\t0\t0\t0\n"
    "eth1\t00000000\tzz\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";

TEST(DefaultGateway, TheLowestMetricDefaultRouteOfTheInterface) {
    const auto eth0 = defaultGatewayInRouteTable(kTable, "eth0");
    ASSERT_TRUE(eth0) << eth0.error().message();
    EXPECT_EQ(eth0->toString(), "192.168.1.1");
    // wlan0's default route has no gateway flag; eth1's line does not read;
    // "eth" is no interface of the table.
    for (const char* name : {"wlan0", "eth1", "eth"}) {
        const auto none = defaultGatewayInRouteTable(kTable, name);
        ASSERT_FALSE(none) << name;
        EXPECT_EQ(none.error().message(), std::string("no IPv4 default route on \"") + name + "\"");
    }
}

}  // namespace
}  // namespace qv::platform
