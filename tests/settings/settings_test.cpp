#include "settings/settings.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "eventually.h"
#include "fake_credentials.h"
#include "scratch_dir.h"

namespace qv::settings {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::FakeCredentialEntry;
using testing::ScratchDir;

class SettingsTest : public ::testing::Test {
protected:
    std::shared_ptr<Preferences> prefs() {
        if (!prefs_) prefs_ = Preferences::Open(dir_.path() / "preferences.json").value();
        return prefs_;
    }
    std::unique_ptr<Store> store(APIKeyHolder::Timing timing = {}) {
        return std::make_unique<Store>(prefs(), entry_, timing);
    }
    std::string fileText() { return testing::readAll(dir_.path() / "preferences.json"); }

    ScratchDir dir_;
    std::shared_ptr<Preferences> prefs_;
    std::shared_ptr<FakeCredentialEntry> entry_ = std::make_shared<FakeCredentialEntry>();
};

TEST_F(SettingsTest, FreshInstallationReadsTheDefaults) {
    auto s = store();
    EXPECT_EQ(s->APIKey(), "");
    EXPECT_EQ(s->BaseURL(), "");
    EXPECT_EQ(s->Theme(), "system");
    EXPECT_FALSE(s->WindowSize().Ok);
    EXPECT_TRUE(s->CommunityReportingEnabled());
}

TEST_F(SettingsTest, ValuesUnderTheirKeys) {
    auto s = store();
    ASSERT_TRUE(s->SetBaseURL("http://127.0.0.1:9"));
    ASSERT_TRUE(s->SetWindowSize(1200.5f, 700));
    ASSERT_TRUE(s->SetCommunityReportingEnabled(false));
    EXPECT_EQ(prefs()->Text("quorvalan.baseURL"), "http://127.0.0.1:9");
    EXPECT_EQ(prefs()->Float("quorvalan.windowWidth"), 1200.5);
    EXPECT_EQ(prefs()->Float("quorvalan.windowHeight"), 700);
    EXPECT_FALSE(s->CommunityReportingEnabled());
    ASSERT_TRUE(prefs()->Remove("quorvalan.communityReporting"));
    EXPECT_TRUE(s->CommunityReportingEnabled());

    for (const auto& [stored, read] : {std::pair{"", "system"}, {"dark", "dark"}, {"blue", "blue"}}) {
        ASSERT_TRUE(s->SetTheme(stored));
        EXPECT_EQ(prefs()->Text("quorvalan.theme"), stored);
        EXPECT_EQ(s->Theme(), read);
    }
}

TEST_F(SettingsTest, WindowSizeNeedsBothValuesAboveZero) {
    auto s = store();
    const struct {
        std::optional<double> width, height;
        bool ok;
    } cases[] = {{900, std::nullopt, false}, {std::nullopt, 600, false}, {0, 600, false},
                 {900, -1, false},           {900.25, 600, true}};
    for (const auto& c : cases) {
        (void)prefs()->Remove("quorvalan.windowWidth");
        (void)prefs()->Remove("quorvalan.windowHeight");
        if (c.width) {
            ASSERT_TRUE(prefs()->SetFloat("quorvalan.windowWidth", *c.width));
        }
        if (c.height) {
            ASSERT_TRUE(prefs()->SetFloat("quorvalan.windowHeight", *c.height));
        }
        const auto size = s->WindowSize();
        EXPECT_EQ(size.Ok, c.ok) << c.width.value_or(-99) << "x" << c.height.value_or(-99);
        EXPECT_EQ(size.Width, c.ok ? 900.25f : 0);
        EXPECT_EQ(size.Height, c.ok ? 600.0f : 0);
    }
}

TEST_F(SettingsTest, LegacyKeyMovesToTheCredentialStore) {
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    auto s = store();
    EXPECT_EQ(s->APIKey(), "legacy-key");
    ASSERT_TRUE(eventually([&] { return !prefs()->Has("quorvalan.apiKey"); }));
    EXPECT_EQ(entry_->stored(), "legacy-key");
    EXPECT_EQ(fileText().find("legacy-key"), std::string::npos);
    EXPECT_EQ(store()->APIKey(), "legacy-key");
}

TEST_F(SettingsTest, LegacyKeyStaysWhenTheCredentialStoreCannotTakeIt) {
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    entry_->failure = Error("secret service: no such bus");
    EXPECT_EQ(store()->APIKey(), "legacy-key");
    EXPECT_EQ(prefs()->Text("quorvalan.apiKey"), "legacy-key");
}

TEST_F(SettingsTest, LegacyKeyMovesOnceALockedStoreOpens) {
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    entry_->locked = true;
    auto s = store({.refreshGap = 0ms});
    EXPECT_EQ(s->APIKey(), "legacy-key");
    ASSERT_TRUE(eventually([&] { return entry_->writes == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(prefs()->Text("quorvalan.apiKey"), "legacy-key") << "never dropped before the store holds it";

    entry_->locked = false;
    s->RefreshAPIKey();
    ASSERT_TRUE(eventually([&] { return !prefs()->Has("quorvalan.apiKey"); }));
    EXPECT_EQ(entry_->stored(), "legacy-key");
    EXPECT_EQ(s->APIKey(), "legacy-key");
}

TEST_F(SettingsTest, SetAPIKeyReplacesAndDeletesTheEntryAndDropsTheLegacyCopy) {
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    entry_->secret = "old";
    auto s = store();
    ASSERT_TRUE(s->SetAPIKey("new-key"));
    EXPECT_EQ(entry_->stored(), "new-key");
    EXPECT_EQ(s->APIKey(), "new-key");
    EXPECT_FALSE(prefs()->Has("quorvalan.apiKey"));

    ASSERT_TRUE(s->SetAPIKey(""));
    EXPECT_EQ(entry_->stored(), std::nullopt);
    EXPECT_EQ(s->APIKey(), "");
}

TEST_F(SettingsTest, UnreachableCredentialStoreKeepsTheKeyOutOfTheClear) {
    entry_->failure = Error("secret service: no such bus");
    auto s = store();
    auto set = s->SetAPIKey("secret-key");
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().message(), "settings: cannot store the API key: secret service: no such bus");
    EXPECT_EQ(s->APIKey(), "");
    EXPECT_EQ(fileText().find("secret-key"), std::string::npos);
}

TEST_F(SettingsTest, AKnownKeyIsReadOnce) {
    entry_->secret = "k";
    auto s = store();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(s->APIKey(), "k");
    EXPECT_EQ(entry_->reads, 1);
}

// A store that first answers without a key (locked, empty or unreachable) and
// holds one later signs the user in without a restart: on the next read after
// the retry interval, or at once when asked to refresh.
TEST_F(SettingsTest, AKeyThatAppearsLaterSignsTheUserIn) {
    enum class Miss { Locked, Missing, Failing };
    for (const Miss miss : {Miss::Locked, Miss::Missing, Miss::Failing}) {
        for (const bool byRefresh : {true, false}) {
            SCOPED_TRACE(static_cast<int>(miss) * 2 + byRefresh);
            auto entry = std::make_shared<FakeCredentialEntry>();
            if (miss == Miss::Locked) {
                entry->secret = "late";
                entry->locked = true;
            }
            if (miss == Miss::Failing) entry->failure = Error("secret service: no such bus");
            Store s(prefs(), entry, {.retryAfter = 150ms, .refreshGap = 0ms});
            std::atomic<int> changes{0};
            s.OnAPIKeyChanged([&] { ++changes; });
            EXPECT_EQ(s.APIKey(), "");

            entry->locked = false;
            entry->failure.reset();
            entry->set("late");
            EXPECT_EQ(s.APIKey(), "") << "not asked again before the retry interval";
            EXPECT_EQ(entry->reads, 1);

            if (byRefresh) {
                s.RefreshAPIKey();
            } else {
                std::this_thread::sleep_for(200ms);
                (void)s.APIKey();
            }
            EXPECT_TRUE(eventually([&] { return s.APIKey() == "late"; }));
            EXPECT_EQ(changes, 1);
        }
    }
}

TEST_F(SettingsTest, ReadsFollowTheStoreButALockedStoreKeepsTheKnownKey) {
    entry_->secret = "k";
    auto s = store({.refreshGap = 0ms});
    ASSERT_EQ(s->APIKey(), "k");
    std::this_thread::sleep_for(20ms);  // the first read's own change is reported after it
    std::atomic<int> changes{0};
    s->OnAPIKeyChanged([&] { ++changes; });

    entry_->locked = true;
    s->RefreshAPIKey();
    ASSERT_TRUE(eventually([&] { return entry_->reads == 2; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(s->APIKey(), "k") << "no entry may only mean locked";
    EXPECT_EQ(changes, 0);

    entry_->locked = false;
    entry_->set("replaced elsewhere");
    s->RefreshAPIKey();
    EXPECT_TRUE(eventually([&] { return s->APIKey() == "replaced elsewhere"; }));
    EXPECT_EQ(changes, 1);
}

TEST_F(SettingsTest, RefreshRightAfterAReadDoesNotAskAgain) {
    entry_->locked = true;
    auto s = store({.refreshGap = 10s});
    EXPECT_EQ(s->APIKey(), "");
    s->RefreshAPIKey();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(entry_->reads, 1) << "a dismissed unlock prompt must not come straight back";
}

TEST_F(SettingsTest, SlowWritesRunInTheBackgroundWithoutATimeLimitAndCanBeCancelled) {
    entry_->secret = "old";
    const Context gate;
    entry_->writeGate = gate;
    auto s = store();
    ASSERT_EQ(s->APIKey(), "old");

    std::promise<std::expected<void, Error>> cancelled;
    const Context userCancel;
    s->SetAPIKeyInBackground("abandoned", userCancel, [&](auto r) { cancelled.set_value(std::move(r)); });
    auto outcome = cancelled.get_future();
    EXPECT_EQ(outcome.wait_for(100ms), std::future_status::timeout) << "waits for the store, not the caller";
    EXPECT_EQ(s->APIKey(), "old");
    userCancel.cancel();
    auto r = outcome.get();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().isCanceled()) << r.error().message();
    EXPECT_EQ(entry_->stored(), "old");
    EXPECT_EQ(s->APIKey(), "old");

    // Longer than any prompt limit the store ever had: a person types a password.
    std::promise<std::expected<void, Error>> saved;
    s->SetAPIKeyInBackground("new", Context(), [&](auto r) { saved.set_value(std::move(r)); });
    std::this_thread::sleep_for(2100ms);
    gate.cancel();
    EXPECT_TRUE(saved.get_future().get());
    EXPECT_EQ(entry_->stored(), "new");
    EXPECT_EQ(s->APIKey(), "new");
}

TEST_F(SettingsTest, AUsersKeySupersedesALegacyMoveWaitingOnTheStore) {
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    const Context gate;
    entry_->writeGate = gate;
    auto s = store();
    EXPECT_EQ(s->APIKey(), "legacy-key");
    ASSERT_TRUE(eventually([&] { return entry_->writes == 1; }));
    std::promise<std::expected<void, Error>> saved;
    s->SetAPIKeyInBackground("mine", Context(), [&](auto r) { saved.set_value(std::move(r)); });
    ASSERT_TRUE(eventually([&] { return entry_->writes == 2; })) << "the move gave way";
    gate.cancel();
    EXPECT_TRUE(saved.get_future().get());
    EXPECT_EQ(entry_->stored(), "mine");
    EXPECT_EQ(s->APIKey(), "mine");
    EXPECT_FALSE(prefs()->Has("quorvalan.apiKey"));
}

TEST_F(SettingsTest, AKeySetWhileTheFirstReadIsOutWins) {
    entry_->secret = "old";
    entry_->readDelay = 200ms;
    Store racing(prefs(), entry_, {.readWait = 1ms});
    ASSERT_TRUE(racing.SetAPIKey("new"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(racing.APIKey(), "new");
}

TEST_F(SettingsTest, DestroyingTheStoreEndsHangingReadsAndWrites) {
    entry_->readDelay = 60s;
    entry_->writeGate = Context();
    const auto start = std::chrono::steady_clock::now();
    std::promise<std::expected<void, Error>> saved;
    auto outcome = saved.get_future();
    {
        auto s = store({.readWait = 1ms});
        s->APIKey();
        s->SetAPIKeyInBackground("k", Context(), [&](auto r) { saved.set_value(std::move(r)); });
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ASSERT_EQ(outcome.wait_for(0s), std::future_status::ready);
    EXPECT_FALSE(outcome.get());
}

}  // namespace
}  // namespace qv::settings
