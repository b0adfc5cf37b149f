#include "base/icmp_echo.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(IcmpEcho, RequestCarriesIdSequencePayloadAndAValidChecksum) {
    const auto request = echoRequest(0xBEEF, 513);
    ASSERT_EQ(request.size(), 8u + 17u);
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(std::string(request.begin() + 8, request.end()), "quorvalan-scanner");
    // The one's-complement sum over a message with its checksum is all ones.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < request.size(); i += 2)
        sum += (request[i] << 8) | (i + 1 < request.size() ? request[i + 1] : 0);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    EXPECT_EQ(sum, 0xFFFFu);
}

TEST(IcmpEcho, OnlyOurEchoRepliesYieldASequence) {
    auto reply = echoRequest(0xBEEF, 513);
    reply[0] = 0;
    EXPECT_EQ(echoReplySequence(reply, 0xBEEF), 513);
    EXPECT_FALSE(echoReplySequence(reply, 0xBEEE));           // another process's identifier
    EXPECT_FALSE(echoReplySequence(echoRequest(0xBEEF, 1), 0xBEEF));  // a request, not a reply
    EXPECT_FALSE(echoReplySequence(std::vector<std::uint8_t>(7, 0), 0));
}

}  // namespace
}  // namespace qv::discover
