/*
 * Tests subnet detection against a fixed interface list instead of the real machine.
 * localSubnetFor finds the interface holding the outbound address. candidateSubnets lists the up,
 * non-loopback IPv4 addresses. checkOnLink accepts a scan range only when it lies inside one of
 * those candidates on the named interface. Route and interface-listing failures come back wrapped
 * with a "discover:" prefix. deviceForLocalSubnet and normalizeMAC cover this device's own entry
 * and the text form of MACs.
 */
#include "discover/subnet.h"

#include <gtest/gtest.h>

namespace qv::discover {
namespace {

using platform::InterfaceAddress;
using platform::NetworkInterface;

Ipv4 ip(const char* text) { return *Ipv4::parse(text); }

// The two flags read as up and loopback, as the candidate test shows. wlan0 is down, eth0 holds
// two addresses, and the /32 tunnel has no MAC.
std::vector<NetworkInterface> machine() {
    return {
        {"lo", true, true, {}, {{ip("127.0.0.1"), 8}}},
        {"wlan0", false, false, {0x02, 0, 0, 0, 0, 0x01}, {{ip("192.168.7.5"), 24}}},
        {"eth0", true, false, {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}, {{ip("10.1.0.9"), 16}, {ip("192.168.1.23"), 24}}},
        {"tun0", true, false, {}, {{ip("100.64.0.2"), 32}}},
    };
}

TEST(LocalSubnet, DetectionPicksTheInterfaceHoldingTheOutboundAddress) {
    auto subnet = localSubnetFor(ip("192.168.1.23"), machine());
    ASSERT_TRUE(subnet) << subnet.error().message();
    EXPECT_EQ(subnet->Interface, "eth0");
    EXPECT_EQ(subnet->cidrText(), "192.168.1.23/24");
    const auto hosts = subnet->Hosts();
    // A /24 spans 256 addresses. Dropping the network (.0) and broadcast (.255) addresses leaves
    // the 254 hosts from .1 to .254.
    ASSERT_EQ(hosts.size(), 254u);
    EXPECT_EQ(hosts.front().toString(), "192.168.1.1");
    EXPECT_EQ(hosts.back().toString(), "192.168.1.254");

    // Flags are not consulted: a down interface still matches.
    EXPECT_EQ(localSubnetFor(ip("192.168.7.5"), machine())->Interface, "wlan0");
}

TEST(LocalSubnet, DetectionFailuresCarryTheirMessages) {
    // A failed route lookup arrives as the error of the first argument. Its message is kept at the
    // end of the explanation.
    auto noRoute = localSubnetFor(std::unexpected(Error("dial udp 203.0.113.1:80: network is unreachable")), machine());
    ASSERT_FALSE(noRoute);
    EXPECT_EQ(noRoute.error().message(),
              "discover: no network route yet (common behind a captive portal that hasn't been signed into, or right "
              "after connecting to Wi-Fi): dial udp 203.0.113.1:80: network is unreachable");

    auto noMatch = localSubnetFor(ip("172.16.0.4"), machine());
    ASSERT_FALSE(noMatch);
    EXPECT_TRUE(noMatch.error().message().starts_with(
        "discover: no local interface matches outbound address 172.16.0.4 (a VPN"));

    // A failure to list interfaces is reported the same way by both functions.
    auto noList = localSubnetFor(ip("192.168.1.23"), std::unexpected(Error("getifaddrs: boom")));
    EXPECT_EQ(noList.error().message(), "discover: listing interfaces: getifaddrs: boom");
    EXPECT_EQ(candidateSubnets(std::unexpected(Error("boom"))).error().message(), "discover: listing interfaces: boom");
}

TEST(LocalSubnet, CandidatesAreUpNonLoopbackIPv4AddressesInOrder) {
    auto subnets = candidateSubnets(machine());
    ASSERT_TRUE(subnets);
    std::vector<std::string> labels;
    for (const auto& s : *subnets) labels.push_back(s.Interface + " " + s.cidrText());
    EXPECT_EQ(labels, (std::vector<std::string>{"eth0 10.1.0.9/16", "eth0 192.168.1.23/24", "tun0 100.64.0.2/32"}));
    // A /16 gives 65536 addresses, less network and broadcast, so 65534. The /32 tunnel address
    // has no hosts to sweep.
    EXPECT_EQ((*subnets)[0].Hosts().size(), 65534u);
    EXPECT_TRUE((*subnets)[2].Hosts().empty());
}

TEST(LocalSubnet, ThisDeviceNeedsAUsableMAC) {
    LocalSubnet subnet{"eth0", ip("192.168.1.23"), {0x0A, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}, {ip("192.168.1.23"), 24}};
    EXPECT_EQ(deviceForLocalSubnet(subnet), (Device{"192.168.1.23", "0a:b1:c2:d3:e4:f5", "", "This device"}));
    // An empty MAC, an all-zero MAC and the all-ones broadcast MAC each yield no device.
    for (auto mac : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(6, 0), std::vector<std::uint8_t>(6, 0xFF)}) {
        subnet.LocalMAC = mac;
        EXPECT_FALSE(deviceForLocalSubnet(subnet));
    }
}

// Single-character groups get a leading zero and separators become colons. Hex letters are
// lowered, but other text passes through: "G" stays uppercase and "xyz" is untouched.
TEST(NormalizeMAC, PadsAndLowersWithoutValidating) {
    const std::pair<const char*, const char*> cases[] = {
        {"A-B-C-D-E-F", "0a:0b:0c:0d:0e:0f"},
        {"0-1B-63-84-45-E6", "00:1b:63:84:45:e6"},
        {"00:1b:63:84:45:e6", "00:1b:63:84:45:e6"},
        {"", ""},
        {"G:xyz:", "0G:xyz:"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(normalizeMAC(in), out) << in;
}

// A range that no interface's subnet holds would be swept through a router.
TEST(LocalSubnet, AScanStaysOnItsInterfacesLink) {
    const auto candidates = *candidateSubnets(machine());
    auto on = [&](const char* name, const char* address, int prefix) {
        // Builds a range with no MAC on the named interface and checks it against the candidates
        // listed above.
        return checkOnLink(LocalSubnet{name, ip(address), {}, {ip(address), prefix}}, candidates);
    };
    EXPECT_TRUE(on("eth0", "192.168.1.23", 24));
    EXPECT_TRUE(on("eth0", "192.168.1.128", 25));  // part of the link
    EXPECT_TRUE(on("eth0", "10.1.200.0", 24));     // inside the /16
    EXPECT_TRUE(on("tun0", "100.64.0.2", 32));
    EXPECT_FALSE(on("eth0", "192.168.0.0", 23));   // wider than the link
    EXPECT_FALSE(on("wlan0", "192.168.7.5", 24));  // down
    EXPECT_EQ(on("eth0", "10.99.0.0", 24).error().message(),
              "discover: 10.99.0.0/24 is not on the network of interface \"eth0\"");
    // With no interface name, the message speaks of this computer's networks instead of one
    // interface.
    EXPECT_EQ(on("", "10.99.0.0", 24).error().message(),
              "discover: 10.99.0.0/24 is not on a network of this computer (only a subnet of one of its interfaces "
              "can be scanned)");
}

}  // namespace
}  // namespace qv::discover
