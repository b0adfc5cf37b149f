#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "base/context.h"
#include "settings/settings.h"
#include "eventually.h"
#include "scratch_dir.h"

namespace qv::settings {
namespace {

// Runs only inside with_private_keyring.sh, never against the user's own keyring.
std::optional<std::string> secretOf(const std::expected<platform::CredentialRead, Error>& read) {
    EXPECT_TRUE(read) << read.error().message();
    if (!read || read->state != platform::CredentialRead::State::Found) return std::nullopt;
    return read->secret;
}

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
    ASSERT_EQ(secretOf(entry->read(ctx)), std::nullopt);
    ASSERT_TRUE(entry->write(ctx, "first"));
    ASSERT_TRUE(entry->write(ctx, "sécond key"));
    EXPECT_EQ(secretOf(entry->read(ctx)), "sécond key");
    ASSERT_TRUE(entry->erase(ctx));
    EXPECT_EQ(secretOf(entry->read(ctx)), std::nullopt);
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
    EXPECT_EQ(secretOf(Store::SystemAPIKeyEntry("com.quorvalan.scanner")->read(Context())), "replaced");
    {
        Store signingOut(Preferences::Open(file).value(), Store::SystemAPIKeyEntry("com.quorvalan.scanner"));
        ASSERT_TRUE(signingOut.SetAPIKey(""));
        EXPECT_EQ(signingOut.APIKey(), "");
    }
    EXPECT_EQ(secretOf(Store::SystemAPIKeyEntry("com.quorvalan.scanner")->read(Context())), std::nullopt);
    EXPECT_EQ(testing::readAll(file).find("legacy-key"), std::string::npos);
    EXPECT_EQ(testing::readAll(file).find("replaced"), std::string::npos);
}

// A keyring that locked (a screen lock, a timeout) is reported as locked at
// once, without an unlock request: the private keyring's daemon has no
// display, so a request would fail and read as "no key". Runs last in this
// binary's keyring, which it leaves locked.
TEST_F(SecretServiceTest, ALockedKeyringIsAStateNotAMissingKey) {
    auto entry = platform::systemCredentialEntry("com.quorvalan.scanner.test", "locked");
    ASSERT_TRUE(entry->write(Context(), "kept"));
    ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                          "org.freedesktop.Secret.Service.Lock "
                          "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
              0);
    const auto began = std::chrono::steady_clock::now();
    const auto read = entry->read(Context());
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->state, platform::CredentialRead::State::Locked);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    {
        Store store(Preferences::Open(dir_.path() / "p.json").value(), entry);
        EXPECT_EQ(store.APIKey(), "");
        EXPECT_TRUE(testing::eventually([&] { return store.Keyring().status == KeyringState::Status::Locked; }));
    }

    // Nothing above asked to unlock it: it is still locked. (It stays so: the
    // private keyring ends with this run, and it is the last test to use it.)
    const auto again = entry->read(Context());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->state, platform::CredentialRead::State::Locked);
}

}  // namespace
}  // namespace qv::settings
