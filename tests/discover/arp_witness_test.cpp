/*
 * Checks ArpWitness. It is built from the scanned host list and fed neighbour-table news for each
 * address. worthAsking says whether a second echo to an address could still teach anything, and
 * answered lists the scanned addresses with the hardware address they answered with.
 */
#include "discover/arp_witness.h"

#include <gtest/gtest.h>

namespace qv::discover {
namespace {

using platform::NeighbourNews;

// Dereferences without a check, so it is only for literals known to parse.
Ipv4 ip(const char* text) { return *Ipv4::parse(text); }

TEST(ArpWitness, AnAnswerStandsAndOnlyAddressesWithoutNewsGetASecondEcho) {
    const std::vector<Ipv4> hosts = {ip("10.0.0.1"), ip("10.0.0.2"), ip("10.0.0.3"), ip("10.0.0.4"), ip("10.0.0.5")};
    ArpWitness witness(hosts);
    const platform::HardwareAddress mac{0x0a, 1, 2, 3, 4, 5}, other{0x0a, 9, 9, 9, 9, 9};

    witness.report(ip("10.0.0.2"), NeighbourNews::Asking, {});
    witness.report(ip("10.0.0.2"), NeighbourNews::Answered, mac);
    witness.report(ip("10.0.0.2"), NeighbourNews::Unconfirmed, other);  // later aging does not undo it
    witness.report(ip("10.0.0.3"), NeighbourNews::Asking, {});
    witness.report(ip("10.0.0.4"), NeighbourNews::Asking, {});
    witness.report(ip("10.0.0.4"), NeighbourNews::Failed, {});
    witness.report(ip("10.0.0.5"), NeighbourNews::Unconfirmed, other);  // known before the scan, not confirmed
    witness.report(ip("10.0.1.7"), NeighbourNews::Answered, mac);       // not a scanned address

    const struct {
        const char* host;
        bool worthAsking;
    } cases[] = {{"10.0.0.1", true}, {"10.0.0.2", false}, {"10.0.0.3", false}, {"10.0.0.4", false}, {"10.0.0.5", true}};
    // Any news from the scan itself, whether asking, answered or failed, rules out a second echo.
    // Only silence or an unconfirmed entry known from before the scan leaves an address worth
    // asking.
    for (const auto& c : cases) EXPECT_EQ(witness.worthAsking(ip(c.host)), c.worthAsking) << c.host;

    const auto answered = witness.answered();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].first, ip("10.0.0.2"));
    EXPECT_EQ(answered[0].second, mac);
}

}  // namespace
}  // namespace qv::discover
