// The client against our own lookup service, in this process on a loopback port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "apiclient/client.h"
#include "loopback_lookupd.h"

namespace qv::apiclient {
namespace {

using ::testing::EndsWith;

// Each test gets a fresh LoopbackLookupd built from the fixture directory and the test temp
// directory. SetUp stops the test with the service's own error text if the service did not come
// up.
class LookupService : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service_.ok()) << service_.error(); }

    // The default is the service's test key, so only a test that passes a different key runs into
    // an authentication failure.
    Client client(const std::string& key = lookupd::testing::LoopbackLookupd::kKey) const {
        return New(service_.url(), key);
    }

private:
    lookupd::testing::LoopbackLookupd service_{QV_LOOKUPD_FIXTURES, ::testing::TempDir()};
};

TEST_F(LookupService, LookupDecodesARegisteredAddress) {
    auto r = client().Lookup(Context().withTimeout(std::chrono::seconds(30)), "f4:bd:9e:12:34:56");
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_TRUE(r->Valid);
    EXPECT_TRUE(r->Registered);
    EXPECT_EQ(r->Organization, "Cisco Systems, Inc");
    EXPECT_EQ(r->BlockType, "MA-L");
    ASSERT_TRUE(r->Registry);
    EXPECT_EQ(r->Registry->Source, "IEEE");
    EXPECT_FALSE(r->Error);
}

TEST_F(LookupService, LookupBatchAcrossTwoChunksKeepsInputOrder) {
    std::vector<std::string> macs;
    for (int i = 0; i < 150; ++i) {
        // The inputs cycle by index modulo 3. Index 0 is an address the test expects to be flagged
        // as virtualization. Index 1 has the locally administered bit set in 0x3a and is expected
        // to be a likely randomised address. Index 2 is expected to name Cisco.
        macs.push_back(i % 3 == 0 ? "52:54:00:12:34:56" : i % 3 == 1 ? "3a:11:22:33:44:55" : "f4:bd:9e:00:00:01");
    }
    auto batch = client().LookupBatch(Context().withTimeout(std::chrono::seconds(30)), macs);
    ASSERT_FALSE(batch.Err) << batch.Err->message();
    ASSERT_EQ(batch.Results.size(), macs.size());
    // Order is checked through the Input echoed at each index, so a batch that comes back
    // reassembled out of order fails here even if every single result is right.
    for (std::size_t i = 0; i < macs.size(); ++i) EXPECT_EQ(batch.Results[i].Input, macs[i]);
    EXPECT_TRUE(batch.Results[0].Virtualization.Detected);
    EXPECT_EQ(batch.Results[1].Randomization.Confidence, "likely");
    EXPECT_EQ(batch.Results[2].Organization, "Cisco Systems, Inc");
}

TEST_F(LookupService, ExtractTextFindsTheAddressesInText) {
    // The two addresses use different notations, colons and dashes, and sit among other words. The
    // second one is expected to resolve to Apple.
    auto r = client().ExtractText(Context(), "gw f4:bd:9e:00:00:01 dev eth0\nphone 3C-22-FB-12-34-56 <lease>");
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[1].Organization, "Apple, Inc.");
}

TEST_F(LookupService, AWrongKeyIsTheServicesOwnMessage) {
    auto r = client("qv_live_wrong").Lookup(Context(), "f4:bd:9e:12:34:56");
    ASSERT_FALSE(r);
    // The text is the client's "apiclient:" prefix plus the service's message and the HTTP status.
    EXPECT_EQ(r.error().message(), "apiclient: missing or invalid API key (HTTP 401)");
}

}  // namespace
}  // namespace qv::apiclient
