// The client against our own lookup service, in this process on a loopback port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "apiclient/client.h"
#include "lookupd/analyzer.h"
#include "lookupd/catalog.h"
#include "lookupd/keys.h"
#include "lookupd/registry.h"
#include "lookupd/server.h"
#include "lookupd/service.h"
#include "lookupd/signal_store.h"

namespace qv::apiclient {
namespace {

using ::testing::EndsWith;

class LookupService : public ::testing::Test {
protected:
    void SetUp() override {
        auto registry = lookupd::Registry::load(std::filesystem::path(QV_LOOKUPD_FIXTURES) / "ieee");
        auto catalog = lookupd::Catalog::builtin();
        auto keys = lookupd::KeyRing::parse("qv_live_e2e\n");
        // One database per process: CTest runs these cases side by side.
        const auto db = std::filesystem::path(::testing::TempDir()) / ("apiclient-e2e-" + std::to_string(::getpid()) + ".db");
        std::filesystem::remove(db);
        db_ = db;
        auto signals = lookupd::SignalStore::open(db);
        ASSERT_TRUE(registry && catalog && keys && signals);
        registry_ = std::make_unique<lookupd::Registry>(std::move(*registry));
        catalog_ = std::make_unique<lookupd::Catalog>(std::move(*catalog));
        keys_ = std::make_unique<lookupd::KeyRing>(std::move(*keys));
        signals_ = std::move(*signals);
        analyzer_ = std::make_unique<lookupd::Analyzer>(*registry_, *catalog_);
        service_ = std::make_unique<lookupd::Service>(*analyzer_, *keys_, *signals_, lookupd::ServiceConfig{"1.1.0", "", 0});
        server_ = std::make_unique<lookupd::Server>(*service_, lookupd::ServerOptions{"127.0.0.1", 0, 8, 1 << 20, nullptr});
        auto port = server_->start();
        ASSERT_TRUE(port) << port.error().message();
        baseURL_ = "http://127.0.0.1:" + std::to_string(*port);
    }
    void TearDown() override {
        server_.reset();
        signals_.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db_.string() + suffix);
    }

    Client client(const std::string& key = "qv_live_e2e") const { return New(baseURL_, key); }

private:
    std::unique_ptr<lookupd::Registry> registry_;
    std::unique_ptr<lookupd::Catalog> catalog_;
    std::unique_ptr<lookupd::KeyRing> keys_;
    std::unique_ptr<lookupd::SignalStore> signals_;
    std::unique_ptr<lookupd::Analyzer> analyzer_;
    std::unique_ptr<lookupd::Service> service_;
    std::unique_ptr<lookupd::Server> server_;
    std::string baseURL_;
    std::filesystem::path db_;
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
        macs.push_back(i % 3 == 0 ? "52:54:00:12:34:56" : i % 3 == 1 ? "3a:11:22:33:44:55" : "f4:bd:9e:00:00:01");
    }
    auto batch = client().LookupBatch(Context().withTimeout(std::chrono::seconds(30)), macs);
    ASSERT_FALSE(batch.Err) << batch.Err->message();
    ASSERT_EQ(batch.Results.size(), macs.size());
    for (std::size_t i = 0; i < macs.size(); ++i) EXPECT_EQ(batch.Results[i].Input, macs[i]);
    EXPECT_TRUE(batch.Results[0].Virtualization.Detected);
    EXPECT_EQ(batch.Results[1].Randomization.Confidence, "likely");
    EXPECT_EQ(batch.Results[2].Organization, "Cisco Systems, Inc");
}

TEST_F(LookupService, ExtractTextFindsTheAddressesInText) {
    auto r = client().ExtractText(Context(), "gw f4:bd:9e:00:00:01 dev eth0\nphone 3C-22-FB-12-34-56 <lease>");
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[1].Organization, "Apple, Inc.");
}

TEST_F(LookupService, AWrongKeyIsTheServicesOwnMessage) {
    auto r = client("qv_live_wrong").Lookup(Context(), "f4:bd:9e:12:34:56");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "apiclient: missing or invalid API key (HTTP 401)");
}

}  // namespace
}  // namespace qv::apiclient
