#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "base/context.h"
#include "settings/settings.h"
#include "eventually.h"
#include "prompt_monitor.h"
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

// A Cancel can reach the keyring before or after it stored the key: either
// way the outcome is true to what the keyring holds, and the key in use is
// that one. The cancel comes at a different point of the call each round.
TEST_F(SecretServiceTest, ACancelledSaveIsTrueToWhatTheKeyringHolds) {
    auto entry = platform::systemCredentialEntry("com.quorvalan.scanner.test", "cancelled");
    ASSERT_TRUE(entry->write(Context(), "before"));
    Store store(Preferences::Open(dir_.path() / "c.json").value(), entry);
    ASSERT_EQ(store.APIKey(), "before");
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::string key = "key-" + std::to_string(round);
        const Context userCancel;
        std::promise<std::expected<void, Error>> done;
        store.SetAPIKeyInBackground(key, userCancel, [&](auto r) { done.set_value(std::move(r)); });
        std::this_thread::sleep_for(std::chrono::microseconds(round * 500));
        userCancel.cancel();
        const auto outcome = done.get_future().get();
        const auto held = secretOf(entry->read(Context()));
        ASSERT_TRUE(held);
        EXPECT_EQ(outcome.has_value(), *held == key) << (outcome ? "saved" : outcome.error().message());
        EXPECT_EQ(store.APIKey(), *held);
    }
    ASSERT_TRUE(entry->erase(Context()));
}

// A keyring that locked (a screen lock, a timeout) is reported as locked,
// without an unlock request: the bus carries no Unlock or Prompt until the
// user asks. Runs last in this binary's keyring, which it leaves locked.
TEST_F(SecretServiceTest, ALockedKeyringIsAStateNotAMissingKey) {
    auto entry = platform::systemCredentialEntry("com.quorvalan.scanner.test", "locked");
    ASSERT_TRUE(entry->write(Context(), "kept"));
    ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                          "org.freedesktop.Secret.Service.Lock "
                          "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
              0);
    testing::PromptMonitor bus;
    ASSERT_TRUE(bus.ready()) << "dbus-monitor did not watch the session bus";
    const auto read = entry->read(Context());
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->state, platform::CredentialRead::State::Locked);
    {
        // Reads as often as the window may ask for them: every one answers
        // "locked" and none asks the user.
        Store store(Preferences::Open(dir_.path() / "p.json").value(), entry,
                    {.retryAfter = std::chrono::milliseconds(0), .refreshGap = std::chrono::milliseconds(0)});
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(store.APIKey(), "");
            store.RefreshAPIKey();
            ASSERT_TRUE(store.WaitUntilAPIKeyIdle(std::chrono::seconds(30)));
        }
        EXPECT_EQ(store.Keyring().status, KeyringState::Status::Locked);
        EXPECT_EQ(bus.promptingCalls(), 0) << "no Unlock or Prompt without the user's action";

        // The user asks: the unlock goes out (and, with no prompter here,
        // comes back still locked), which shows that the monitor sees it.
        std::promise<std::expected<void, Error>> unlocked;
        store.UnlockKeyring(Context(), [&](std::expected<void, Error> r) { unlocked.set_value(std::move(r)); });
        const auto outcome = unlocked.get_future().get();
        EXPECT_FALSE(outcome);
        const auto calls = bus.promptingCalls();
        ASSERT_TRUE(calls);
        EXPECT_GE(*calls, 1);
    }

    // Nothing above unlocked it: it is still locked. (It stays so: the
    // private keyring ends with this run, and it is the last test to use it.)
    const auto again = entry->read(Context());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->state, platform::CredentialRead::State::Locked);
}

}  // namespace
}  // namespace qv::settings
