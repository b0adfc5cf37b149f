#include <cstdlib>

#include <gtest/gtest.h>

#include "base/context.h"
#include "settings/settings.h"
#include "eventually.h"
#include "scratch_dir.h"

namespace qv::settings {
namespace {

// Runs only inside with_private_keyring.sh, never against the user's own keyring.
class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("QV_TEST_PRIVATE_KEYRING")) GTEST_SKIP() << "needs with_private_keyring.sh";
    }
    testing::ScratchDir dir_;
};

TEST_F(SecretServiceTest, EntryRoundTripsAndDeletes) {
    auto entry = platform::systemCredentialEntry("com.quorvalan.scanner.test", "roundTrip");
    const Context ctx;
    ASSERT_EQ(entry->read(ctx).value(), std::nullopt);
    ASSERT_TRUE(entry->write(ctx, "first"));
    ASSERT_TRUE(entry->write(ctx, "sécond key"));
    EXPECT_EQ(entry->read(ctx).value(), "sécond key");
    ASSERT_TRUE(entry->erase(ctx));
    EXPECT_EQ(entry->read(ctx).value(), std::nullopt);
    EXPECT_TRUE(entry->erase(ctx)) << "deleting a missing entry succeeds";

    const Context ended;
    ended.cancel();
    auto canceled = entry->write(ended, "never");
    ASSERT_FALSE(canceled);
    EXPECT_TRUE(canceled.error().isCanceled()) << canceled.error().message();
}

TEST_F(SecretServiceTest, StoreKeepsTheKeyInTheKeyringAcrossRestarts) {
    const auto file = dir_.path() / "preferences.json";
    auto prefs = Preferences::Open(file).value();
    ASSERT_TRUE(prefs->SetText("quorvalan.apiKey", "legacy-key"));
    {
        Store store(prefs, Store::SystemAPIKeyEntry("com.quorvalan.scanner"));
        EXPECT_EQ(store.APIKey(), "legacy-key");
        EXPECT_TRUE(testing::eventually([&] { return !prefs->Has("quorvalan.apiKey"); }));
    }
    {
        Store restarted(Preferences::Open(file).value(), Store::SystemAPIKeyEntry("com.quorvalan.scanner"));
        EXPECT_EQ(restarted.APIKey(), "legacy-key");
        ASSERT_TRUE(restarted.SetAPIKey("replaced"));
    }
    EXPECT_EQ(Store::SystemAPIKeyEntry("com.quorvalan.scanner")->read(Context()).value(), "replaced");
    {
        Store signingOut(Preferences::Open(file).value(), Store::SystemAPIKeyEntry("com.quorvalan.scanner"));
        ASSERT_TRUE(signingOut.SetAPIKey(""));
        EXPECT_EQ(signingOut.APIKey(), "");
    }
    EXPECT_EQ(Store::SystemAPIKeyEntry("com.quorvalan.scanner")->read(Context()).value(), std::nullopt);
    EXPECT_EQ(testing::readAll(file).find("legacy-key"), std::string::npos);
    EXPECT_EQ(testing::readAll(file).find("replaced"), std::string::npos);
}

}  // namespace
}  // namespace qv::settings
