#include "settings/settings.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fake_credentials.h"
#include "scratch_dir.h"

namespace qv::settings {
namespace {

using namespace std::chrono_literals;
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
    EXPECT_EQ(store()->APIKey(), "legacy-key");
    EXPECT_EQ(entry_->stored(), "legacy-key");
    EXPECT_FALSE(prefs()->Has("quorvalan.apiKey"));
    EXPECT_EQ(fileText().find("legacy-key"), std::string::npos);
    EXPECT_EQ(store()->APIKey(), "legacy-key");
}

TEST_F(SettingsTest, LegacyKeyStaysWhenTheCredentialStoreCannotTakeIt) {
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    entry_->failure = Error("secret service: no such bus");
    EXPECT_EQ(store()->APIKey(), "legacy-key");
    EXPECT_EQ(prefs()->Text("quorvalan.apiKey"), "legacy-key");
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

TEST_F(SettingsTest, KeyIsReadOnceAndFailedReadsAreRetriedLater) {
    entry_->secret = "k";
    auto s = store();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(s->APIKey(), "k");
    EXPECT_EQ(entry_->reads, 1);

    auto failing = std::make_shared<FakeCredentialEntry>();
    failing->failure = Error("secret service: no such bus");
    Store retrying(prefs(), failing, {.retryAfter = 100ms});
    EXPECT_EQ(retrying.APIKey(), "");
    EXPECT_EQ(retrying.APIKey(), "");
    EXPECT_EQ(failing->reads, 1);
    std::this_thread::sleep_for(150ms);
    failing->failure.reset();
    failing->secret = "late";
    EXPECT_EQ(retrying.APIKey(), "late");
    EXPECT_EQ(failing->reads, 2);
}

TEST_F(SettingsTest, SlowCredentialStoreNeverStallsTheCaller) {
    entry_->secret = "k";
    entry_->readDelay = 300ms;
    const auto start = std::chrono::steady_clock::now();
    auto s = store({.readWait = 20ms});
    for (int i = 0; i < 50; ++i) EXPECT_EQ(s->APIKey(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(s->APIKey(), "k");
    EXPECT_EQ(entry_->reads, 1);

    // A key set while the first read is still out wins over what it reads.
    auto other = std::make_shared<FakeCredentialEntry>();
    other->secret = "old";
    other->readDelay = 200ms;
    Store racing(prefs(), other, {.readWait = 1ms});
    ASSERT_TRUE(racing.SetAPIKey("new"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(racing.APIKey(), "new");
}

TEST_F(SettingsTest, DestroyingTheStoreCancelsAHangingRead) {
    entry_->readDelay = 60s;
    const auto start = std::chrono::steady_clock::now();
    store({.readWait = 1ms})->APIKey();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
}  // namespace qv::settings
