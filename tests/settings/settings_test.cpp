/*
 * Tests the settings Store. The Store keeps plain values in a shared Preferences file and the API
 * key in a credential entry, here a FakeCredentialEntry. Each test sets the fake's flags (locked,
 * failure, noService, read and write gates) and then checks three things: what the Store returns,
 * what ends up in the preferences file, and how often the fake was read, written or unlocked. Key
 * reads and writes finish on the Store's own threads, so tests poll with eventually, wait with
 * WaitUntilAPIKeyIdle or WaitForWrites, or collect callbacks through promises. ManualClock
 * supplies the Store's time wherever a retry interval is checked.
 */
#include "settings/settings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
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

// Outer bound for waits on the key store's threads: generous, since only a
// fault makes a test reach it.
constexpr auto kIdleWait = 30s;

// A steady clock that moves only when the test says so.
class ManualClock {
public:
    // The time is the fixed start plus the milliseconds advanced so far. ms_ is atomic so the
    // Store's threads can read it while the test advances it.
    std::chrono::steady_clock::time_point now() const { return start_ + std::chrono::milliseconds(ms_.load()); }
    void advance(std::chrono::milliseconds by) { ms_ += by.count(); }
    // The lambda captures this, so the clock must outlive any Store given this source. The test
    // that uses it declares the clock before the Store, so the clock is destroyed after it.
    std::function<std::chrono::steady_clock::time_point()> source() {
        return [this] { return now(); };
    }

private:
    // Captured once at construction, so a fresh clock reads the real time and then moves only
    // through advance.
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<std::int64_t> ms_{0};
};

class SettingsTest : public ::testing::Test {
protected:
    // Opens preferences.json in the scratch folder on the first call and caches it. Every Store in
    // a test and the test's own checks then share one Preferences object. Open's result is
    // unwrapped with value().
    std::shared_ptr<Preferences> prefs() {
        if (!prefs_) prefs_ = Preferences::Open(dir_.path() / "preferences.json").value();
        return prefs_;
    }
    // A default Timing leaves every interval to the Store's own defaults; tests pass designated
    // fields such as refreshGap or retryAfter to override single values.
    std::unique_ptr<Store> store(APIKeyHolder::Timing timing = {}) {
        return std::make_unique<Store>(prefs(), entry_, timing);
    }
    std::string fileText() { return testing::readAll(dir_.path() / "preferences.json"); }

    ScratchDir dir_;
    std::shared_ptr<Preferences> prefs_;
    // Shared with every Store the fixture builds, so a test can change the fake's flags after the
    // Store exists and read its counters afterwards.
    std::shared_ptr<FakeCredentialEntry> entry_ = std::make_shared<FakeCredentialEntry>();
};

// With an empty preferences file and an empty entry, the key and base URL are empty, the theme
// reads as "system", no window size is available and community reporting is on.
TEST_F(SettingsTest, FreshInstallationReadsTheDefaults) {
    auto s = store();
    EXPECT_EQ(s->APIKey(), "");
    EXPECT_EQ(s->BaseURL(), "");
    EXPECT_EQ(s->Theme(), "system");
    EXPECT_FALSE(s->WindowSize().Ok);
    EXPECT_TRUE(s->CommunityReportingEnabled());
}

// Each setter writes under a "quorvalan." key that the test reads directly. Removing the reporting
// key brings back its default of true, so an absent value means enabled.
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

    // A stored empty theme reads back as "system", while any other text, even the unlisted "blue",
    // reads back unchanged.
    for (const auto& [stored, read] : {std::pair{"", "system"}, {"dark", "dark"}, {"blue", "blue"}}) {
        ASSERT_TRUE(s->SetTheme(stored));
        EXPECT_EQ(prefs()->Text("quorvalan.theme"), stored);
        EXPECT_EQ(s->Theme(), read);
    }
}

// WindowSize is Ok only when both values exist and each is above zero; otherwise Width and Height
// are both zero. For example, {0, 600} fails, while {900.25, 600} yields 900.25 by 600. A missing
// value prints as -99 in the failure message.
TEST_F(SettingsTest, WindowSizeNeedsBothValuesAboveZero) {
    auto s = store();
    const struct {
        std::optional<double> width, height;
        bool ok;
    } cases[] = {{900, std::nullopt, false}, {std::nullopt, 600, false}, {0, 600, false},
                 {900, -1, false},           {900.25, 600, true}};
    // Both keys are removed first so that a value set in the previous case cannot fill in a
    // missing one here.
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
        // Expecting 900.25 and 600 works because the only passing case has exactly these values.
        EXPECT_EQ(size.Width, c.ok ? 900.25f : 0);
        EXPECT_EQ(size.Height, c.ok ? 600.0f : 0);
    }
}

// A key left in the clear under quorvalan.apiKey is served at once, then moved into the entry in
// the background. After that it is deleted from the preferences and from the file on disk, and a
// second Store finds it in the entry.
TEST_F(SettingsTest, LegacyKeyMovesToTheCredentialStore) {
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    auto s = store();
    EXPECT_EQ(s->APIKey(), "legacy-key");
    // Polled because the move completes on the Store's thread after APIKey has already returned.
    ASSERT_TRUE(eventually([&] { return !prefs()->Has("quorvalan.apiKey"); }));
    EXPECT_EQ(entry_->stored(), "legacy-key");
    // Checks the raw file text, not just the key lookup, so no copy of the secret remains on disk.
    EXPECT_EQ(fileText().find("legacy-key"), std::string::npos);
    EXPECT_EQ(store()->APIKey(), "legacy-key");
}

// The store's key is the user's current one; the clear copy of an older
// version is only a leftover, removed without touching the store.
TEST_F(SettingsTest, LegacyCopyGoesWhenTheStoreAlreadyHoldsAKey) {
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    entry_->secret = "stored-key";
    auto s = store();
    EXPECT_EQ(s->APIKey(), "stored-key");
    ASSERT_TRUE(eventually([&] { return !prefs()->Has("quorvalan.apiKey"); }));
    EXPECT_EQ(fileText().find("legacy-key"), std::string::npos);
    EXPECT_EQ(entry_->stored(), "stored-key");
    // Zero writes shows the existing secret was never overwritten by the legacy value.
    EXPECT_EQ(entry_->writes, 0);
}

// When the entry fails, the clear copy is neither moved nor dropped and stays the key in use.
TEST_F(SettingsTest, LegacyKeyStaysWhenTheCredentialStoreCannotTakeIt) {
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    entry_->failure = Error("secret service: no such bus");
    EXPECT_EQ(store()->APIKey(), "legacy-key");
    EXPECT_EQ(prefs()->Text("quorvalan.apiKey"), "legacy-key");
}

// With the keyring locked, the legacy key is still served and the state turns Locked, without any
// write or unlock attempt. Once the keyring opens and a refresh runs, the move completes.
// refreshGap is zero so this refresh is not skipped as too soon after the first read.
TEST_F(SettingsTest, LegacyKeyMovesOnceALockedStoreOpens) {
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    entry_->locked = true;
    auto s = store({.refreshGap = 0ms});
    EXPECT_EQ(s->APIKey(), "legacy-key");
    ASSERT_TRUE(eventually([&] { return s->Keyring().status == KeyringState::Status::Locked; }));
    // Waiting for idle makes the zero counts meaningful: any background work has finished before
    // they are read.
    ASSERT_TRUE(s->WaitUntilAPIKeyIdle(kIdleWait));
    EXPECT_EQ(entry_->writes, 0) << "a write into a locked keyring would ask the user, unasked";
    EXPECT_EQ(entry_->unlocks, 0);
    EXPECT_EQ(prefs()->Text("quorvalan.apiKey"), "legacy-key") << "never dropped before the store holds it";

    entry_->locked = false;
    s->RefreshAPIKey();
    ASSERT_TRUE(eventually([&] { return !prefs()->Has("quorvalan.apiKey"); }));
    EXPECT_EQ(entry_->stored(), "legacy-key");
    EXPECT_EQ(s->APIKey(), "legacy-key");
}

// SetAPIKey overwrites the entry's old secret and deletes the legacy copy in the same call.
// Setting "" deletes the entry itself, so stored() reports no value.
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

// Once the keyring holds the new key and it is in use, the save succeeded:
// an old clear copy that the preferences cannot drop is no "not stored".
TEST_F(SettingsTest, ASavedKeyIsASuccessEvenWhenItsOldClearCopyCannotGo) {
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    entry_->failure = Error("secret service: no such bus");
    auto s = store();
    ASSERT_EQ(s->APIKey(), "legacy-key");
    // The entry works again, so only the preferences file, made unwritable below, can fail during
    // the save.
    entry_->failure.reset();
    // A folder where the file was: no write can replace it.
    std::filesystem::remove(dir_.path() / "preferences.json");
    std::filesystem::create_directories(dir_.path() / "preferences.json" / "blocked");

    const auto saved = s->SetAPIKey("new-key");
    EXPECT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(entry_->stored(), "new-key");
    EXPECT_EQ(s->APIKey(), "new-key");
}

// A failed entry write leaves the key unset rather than falling back to the file. The error wraps
// the entry's message after "settings: cannot store the API key: ".
TEST_F(SettingsTest, UnreachableCredentialStoreKeepsTheKeyOutOfTheClear) {
    entry_->failure = Error("secret service: no such bus");
    auto s = store();
    auto set = s->SetAPIKey("secret-key");
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().message(), "settings: cannot store the API key: secret service: no such bus");
    EXPECT_EQ(s->APIKey(), "");
    EXPECT_EQ(fileText().find("secret-key"), std::string::npos);
}

// After one successful read the key is cached, so 100 calls reach the entry once.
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
    // Covers three ways the first read finds no key, each combined with two ways to retry.
    // SCOPED_TRACE numbers the combination from 0 to 5, so Missing without refresh shows as 2.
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
            ManualClock clock;
            // With retryAfter 150ms on the manual clock, the test controls exactly when a plain
            // read may ask the entry again. refreshGap of zero lets RefreshAPIKey ask at any time.
            Store s(prefs(), entry, {.retryAfter = 150ms, .refreshGap = 0ms, .now = clock.source()});
            std::atomic<int> changes{0};
            s.OnAPIKeyChanged([&] { ++changes; });
            EXPECT_EQ(s.APIKey(), "");
            // Waits until the first read has finished, so the key placed below cannot be seen by
            // that first read.
            ASSERT_TRUE(eventually([&] { return entry->readsDone == 1; }));

            entry->locked = false;
            entry->failure.reset();
            entry->set("late");
            clock.advance(149ms);
            EXPECT_EQ(s.APIKey(), "") << "not asked again before the retry interval";
            EXPECT_EQ(entry->reads, 1);

            if (byRefresh) {
                s.RefreshAPIKey();
            } else {
                // This brings the clock to exactly 150ms, which reaches retryAfter, so this read
                // starts a second one.
                clock.advance(1ms);
                (void)s.APIKey();
            }
            EXPECT_TRUE(eventually([&] { return s.APIKey() == "late"; }));
            EXPECT_TRUE(eventually([&] { return changes >= 1; }));
        }
    }
}

// Once a key is known nothing reads the store again: no window activation or
// scan start can reach a keyring that has locked meanwhile.
TEST_F(SettingsTest, AKnownKeyIsNeverReadAgain) {
    // Even with both intervals at zero, which would allow immediate retries, a known key keeps the
    // read count at one.
    entry_->secret = "k";
    auto s = store({.retryAfter = 0ms, .refreshGap = 0ms});
    ASSERT_EQ(s->APIKey(), "k");
    entry_->locked = true;
    for (int i = 0; i < 5; ++i) {
        s->RefreshAPIKey();
        (void)s->APIKey();
    }
    ASSERT_TRUE(s->WaitUntilAPIKeyIdle(kIdleWait));
    EXPECT_EQ(entry_->reads, 1);
    EXPECT_EQ(entry_->unlocks, 0);
    EXPECT_EQ(s->APIKey(), "k");
}

// "Locked" and "no keyring service" are states the window shows, reached
// without ever asking the user; only Unlock asks.
TEST_F(SettingsTest, TheKeyringsStateIsKnownAndOnlyUnlockAsks) {
    using Status = KeyringState::Status;
    // The entry holds a key but is locked, so reads return "" and only report the Locked state.
    // Three more reads leave the unlock count at zero.
    entry_->secret = "late";
    entry_->locked = true;
    auto s = store({.retryAfter = 0ms, .refreshGap = 0ms});
    std::atomic<int> changes{0};
    s->OnAPIKeyChanged([&] { ++changes; });
    EXPECT_EQ(s->APIKey(), "");
    ASSERT_TRUE(eventually([&] { return s->Keyring().status == Status::Locked; }));
    for (int i = 0; i < 3; ++i) (void)s->APIKey();
    EXPECT_EQ(entry_->unlocks, 0);

    entry_->unlockRefused = true;
    std::promise<std::expected<void, Error>> refused;
    // The refused unlock reports through the callback, with the fake's reason after "settings: the
    // keyring was not unlocked: ", and the state stays Locked.
    s->UnlockKeyring(Context(), [&](std::expected<void, Error> r) { refused.set_value(std::move(r)); });
    const auto dismissed = refused.get_future().get();
    ASSERT_FALSE(dismissed);
    EXPECT_EQ(dismissed.error().message(), "settings: the keyring was not unlocked: secret service: the keyring stayed locked");
    EXPECT_EQ(s->Keyring().status, Status::Locked);

    entry_->unlockRefused = false;
    std::promise<std::expected<void, Error>> unlocked;
    s->UnlockKeyring(Context(), [&](std::expected<void, Error> r) { unlocked.set_value(std::move(r)); });
    EXPECT_TRUE(unlocked.get_future().get());
    EXPECT_TRUE(eventually([&] { return s->APIKey() == "late"; }));
    EXPECT_EQ(s->Keyring().status, Status::Open);
    // Two unlocks counts both the refused attempt and the accepted one.
    EXPECT_EQ(entry_->unlocks, 2);
    EXPECT_TRUE(eventually([&] { return changes >= 1; })) << "the window hears of the key and the open keyring";

    // A separate entry with noService set shows that the NoService state carries the service's
    // message as its detail.
    auto missing = std::make_shared<FakeCredentialEntry>();
    missing->noService = "The name org.freedesktop.secrets was not provided by any .service files";
    Store without(prefs(), missing);
    EXPECT_EQ(without.APIKey(), "");
    ASSERT_TRUE(eventually([&] { return without.Keyring().status == Status::NoService; }));
    EXPECT_EQ(without.Keyring().detail, *missing->noService);
}

// Signing out cannot wait for a keyring that does not answer: the copy in
// the clear goes anyway, and the error says what stayed.
TEST_F(SettingsTest, SigningOutRemovesTheClearCopyEvenWithoutAKeyring) {
    // The entry has no service, so SetAPIKey("") fails at the keyring. The clear copy is still
    // removed from the preferences and the file, and the key in use becomes empty.
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "legacy-key"));
    entry_->noService = "Cannot autolaunch D-Bus without X11 $DISPLAY";
    auto s = store();
    ASSERT_EQ(s->APIKey(), "legacy-key");
    const auto out = s->SetAPIKey("");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message(),
              "settings: the API key was removed from the preferences but not from the keyring: secret service: "
              "Cannot autolaunch D-Bus without X11 $DISPLAY");
    EXPECT_FALSE(prefs()->Has("quorvalan.apiKey"));
    EXPECT_EQ(fileText().find("legacy-key"), std::string::npos);
    EXPECT_EQ(s->APIKey(), "");

    // Signing in there tells why it failed.
    EXPECT_FALSE(s->SetAPIKey("new-key"));
    // A failed sign-in records NoService in the state, where the window can show it.
    EXPECT_EQ(s->Keyring().status, KeyringState::Status::NoService);
    EXPECT_EQ(s->APIKey(), "");
}

// With refreshGap at 10s, a refresh issued right after the first read does not read again.
TEST_F(SettingsTest, RefreshRightAfterAReadDoesNotAskAgain) {
    entry_->locked = true;
    auto s = store({.refreshGap = 10s});
    EXPECT_EQ(s->APIKey(), "");
    s->RefreshAPIKey();
    ASSERT_TRUE(s->WaitUntilAPIKeyIdle(kIdleWait));
    EXPECT_EQ(entry_->reads, 1) << "a dismissed unlock prompt must not come straight back";
}

// writeGate holds each write in the fake until that Context is cancelled. Cancelling the caller's
// own Context ends the first save with a cancel error and keeps "old". The second save runs with
// no deadline and finishes once the gate opens.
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
    // A timeout here only shows the call is still waiting on the gated write.
    EXPECT_EQ(outcome.wait_for(100ms), std::future_status::timeout) << "waits for the store, not the caller";
    EXPECT_EQ(s->APIKey(), "old");
    userCancel.cancel();
    auto r = outcome.get();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().isCanceled()) << r.error().message();
    EXPECT_EQ(entry_->stored(), "old");
    EXPECT_EQ(s->APIKey(), "old");

    // No time limit of its own: a person types a password into the prompt.
    std::promise<std::expected<void, Error>> saved;
    s->SetAPIKeyInBackground("new", Context(), [&](auto r) { saved.set_value(std::move(r)); });
    // Two writes counts the abandoned one as well; the second has reached the fake.
    ASSERT_TRUE(eventually([&] { return entry_->writes == 2; }));
    EXPECT_FALSE(entry_->writeHadDeadline);
    gate.cancel();
    EXPECT_TRUE(saved.get_future().get());
    EXPECT_EQ(entry_->stored(), "new");
    EXPECT_EQ(s->APIKey(), "new");
}

// The legacy move is stuck at the gate after one write. A user's save starts a second write
// without waiting for the first. After the gate opens, the user's key is stored and the legacy
// copy is removed.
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

// The first read is held by readGate while SetAPIKey("new") succeeds. When that read returns
// "old", the key already set must not be replaced by it.
TEST_F(SettingsTest, AKeySetWhileTheFirstReadIsOutWins) {
    entry_->secret = "old";
    const Context readAnswers;
    entry_->readGate = readAnswers;
    Store racing(prefs(), entry_, {.readWait = 1ms});
    ASSERT_TRUE(racing.SetAPIKey("new"));
    readAnswers.cancel();  // the read comes back with the key it found before
    ASSERT_TRUE(eventually([&] { return entry_->readsDone == 1; }));
    ASSERT_TRUE(racing.WaitUntilAPIKeyIdle(kIdleWait));  // past the read's own bookkeeping
    EXPECT_EQ(racing.APIKey(), "new");
}

// Neither gate is ever cancelled, so the read and the write hang until the Store is destroyed. Its
// destruction must end both, and the save's callback must run with a failure.
TEST_F(SettingsTest, DestroyingTheStoreEndsHangingReadsAndWrites) {
    // Neither call would ever end by itself: only the store's end stops them.
    entry_->readGate = Context();
    entry_->writeGate = Context();
    std::promise<std::expected<void, Error>> saved;
    auto outcome = saved.get_future();
    // Built and destroyed in another task, so a hang fails the 60s bound instead of blocking the
    // test run.
    auto destroyed = std::async(std::launch::async, [&] {
        auto s = store({.readWait = 1ms});
        s->APIKey();
        s->SetAPIKeyInBackground("k", Context(), [&](auto r) { saved.set_value(std::move(r)); });
        ASSERT_TRUE(eventually([&] { return entry_->writes == 1; }));
    });
    ASSERT_EQ(destroyed.wait_for(60s), std::future_status::ready) << "the store's end waits for calls it cannot end";
    ASSERT_EQ(outcome.wait_for(0s), std::future_status::ready);
    EXPECT_FALSE(outcome.get());
}

// The write's own failure is what the user reads, in the state the store is
// in afterwards: a keyring that stayed locked, or one that reads but did not
// write.
TEST_F(SettingsTest, AFailedSaveKeepsItsOwnCause) {
    using Status = KeyringState::Status;
    // A locked keyring fails the save and the state becomes Locked, with the collection-locked
    // message as its detail.
    entry_->locked = true;
    auto s = store();
    EXPECT_FALSE(s->SetAPIKey("new-key"));
    EXPECT_EQ(s->Keyring(), (KeyringState{Status::Locked, "secret service: the collection is locked"}));

    // An entry that read fine (empty) but then fails its write leaves the state Failed, carrying
    // the write's own message.
    auto failing = std::make_shared<FakeCredentialEntry>();
    Store refusing(prefs(), failing);
    EXPECT_EQ(refusing.APIKey(), "");
    failing->failure = Error("secret service: Timeout was reached");
    EXPECT_FALSE(refusing.SetAPIKey("new-key"));
    EXPECT_EQ(refusing.Keyring(), (KeyringState{Status::Failed, "secret service: Timeout was reached"}));
}

// A cancel that reaches the store after it took the change: what the store
// holds is what the window uses, and the caller hears that it happened.
TEST_F(SettingsTest, ACancelThatLosesToTheStoreCountsAsDone) {
    // storesThenReportsCancel makes the fake store the value and then report a cancel. The Store
    // still treats this as success and uses the stored value. The empty key checks the same path
    // for a deletion.
    for (const std::string key : {"new-key", ""}) {
        SCOPED_TRACE(key);
        auto entry = std::make_shared<FakeCredentialEntry>();
        entry->secret = "old";
        const Context gate;
        entry->writeGate = gate;
        entry->storesThenReportsCancel = true;
        Store s(prefs(), entry);
        ASSERT_EQ(s.APIKey(), "old");
        std::promise<std::expected<void, Error>> done;
        const Context userCancel;
        s.SetAPIKeyInBackground(key, userCancel, [&](auto r) { done.set_value(std::move(r)); });
        ASSERT_TRUE(eventually([&] { return entry->writes == 1; }));
        // The caller cancels before the gate opens, so the cancel arrives while the write is still
        // in the fake.
        userCancel.cancel();
        gate.cancel();
        const auto outcome = done.get_future().get();
        EXPECT_TRUE(outcome) << outcome.error().message();
        EXPECT_EQ(entry->stored(), key.empty() ? std::nullopt : std::optional<std::string>(key));
        EXPECT_EQ(s.APIKey(), key);
    }
}

// Turning community reports off holds from the click, although the write may
// wait behind a long history save; a write that fails gives the stored value back.
TEST_F(SettingsTest, AQueuedChoiceIsReadAtOnceAndAFailedOneIsUndone) {
    // A first queued write blocks the preferences writer until release is set. The reporting and
    // base URL changes queue behind it, yet both read back their new values at once.
    auto s = store();
    std::promise<void> release;
    prefs()->Later({}, [held = release.get_future().share()] {
        held.wait();
        return std::expected<void, Error>();
    });
    std::promise<bool> reportingWritten;
    s->SetCommunityReportingEnabledInBackground(
        false, [&](const std::expected<void, Error>& outcome) { reportingWritten.set_value(outcome.has_value()); });
    s->SetBaseURLInBackground("http://127.0.0.1:8081", {});
    EXPECT_FALSE(s->CommunityReportingEnabled());
    EXPECT_EQ(s->BaseURL(), "http://127.0.0.1:8081");
    release.set_value();
    ASSERT_TRUE(reportingWritten.get_future().get());
    ASSERT_TRUE(s->WaitForWrites(kIdleWait));
    EXPECT_FALSE(s->CommunityReportingEnabled());
    EXPECT_EQ(s->BaseURL(), "http://127.0.0.1:8081");

    std::promise<void> releaseAgain;
    prefs()->Later({}, [held = releaseAgain.get_future().share()] {
        held.wait();
        return std::expected<void, Error>();
    });
    // Queued behind another held write, the new value true is still visible immediately.
    s->SetCommunityReportingEnabledInBackground(true, {});
    EXPECT_TRUE(s->CommunityReportingEnabled());
    // The file's place taken by a folder: the write cannot land.
    std::filesystem::remove(dir_.path() / "preferences.json");
    std::filesystem::create_directories(dir_.path() / "preferences.json" / "taken");
    releaseAgain.set_value();
    ASSERT_TRUE(s->WaitForWrites(kIdleWait));
    // The write could not land in the file, so the value falls back to the stored false.
    EXPECT_FALSE(s->CommunityReportingEnabled());
}

}  // namespace
}  // namespace qv::settings
