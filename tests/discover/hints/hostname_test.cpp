/*
 * Checks the reverse-DNS helpers: building the in-addr.arpa question name, and reading the first
 * PTR target from a raw reply.
 */
#include <gtest/gtest.h>

#include "discover/hostname.h"
#include "dns_wire.h"

namespace qv::discover {
namespace {

using namespace dnswire;

TEST(PTRQueryName, ReversesTheOctets) {
    EXPECT_EQ(ptrQueryName(Ipv4::fromBytes({10, 77, 0, 1})), "1.0.77.10.in-addr.arpa");
    EXPECT_EQ(ptrQueryName(Ipv4::fromBytes({192, 168, 100, 254})), "254.100.168.192.in-addr.arpa");
}

TEST(FirstPTRName, TakesTheFirstNameOfTheAnswer) {
    const auto address = Ipv4::fromBytes({10, 77, 0, 11});
    const auto question = name("11.0.77.10.in-addr.arpa");
    // These are plain unicast replies: flags 0x8180, and class IN on every record.
    const auto reply = [&](std::vector<Record> answers) {
        for (auto& r : answers) r.klass = kIN;
        return message(0x8180, {{question, kPTR}}, answers);
    };
    EXPECT_EQ(firstPTRName(reply({ptr(question, name("first.lan")), ptr(question, name("second.lan"))}), address),
              "first.lan");
    // A reply with no answer and a packet too short for a header both yield an empty name.
    EXPECT_EQ(firstPTRName(reply({}), address), "");
    EXPECT_EQ(firstPTRName(Bytes{1, 2, 3}, address), "");
}

}  // namespace
}  // namespace qv::discover
