#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "platform/credentials.h"
#include "settings/api_key.h"
#include "settings/pending_value.h"
#include "settings/preferences.h"

namespace qv::settings {

inline constexpr std::string_view baseURLKey = "quorvalan.baseURL";
inline constexpr std::string_view themeKey = "quorvalan.theme";
inline constexpr std::string_view windowWidthKey = "quorvalan.windowWidth";
inline constexpr std::string_view windowHeightKey = "quorvalan.windowHeight";
inline constexpr std::string_view communityReportingKey = "quorvalan.communityReporting";
inline constexpr std::string_view watchIntervalKey = "quorvalan.watchInterval";

struct StoredSize {
    float Width = 0;
    float Height = 0;
    bool Ok = false;
};

// The user's typed settings over the preference store, and the API key in the
// credential store. Setters return the error when the value could not be
// stored; their InBackground forms queue the write on the preference store's
// writer (the last value wins) and give its outcome to `done` on that thread.
// Thread-safe.
class Store {
public:
    Store(std::shared_ptr<Preferences> prefs, std::shared_ptr<platform::CredentialEntry> apiKeyEntry,
          APIKeyHolder::Timing timing = {});

    // The credential store's entry that holds this application's API key.
    static std::shared_ptr<platform::CredentialEntry> SystemAPIKeyEntry(std::string_view appID);

    // Empty means not signed in. Answers from memory; see APIKeyHolder.
    std::string APIKey();
    // Blocks until the credential store answers or `ctx` ends: not for the
    // interface thread, which uses SetAPIKeyInBackground.
    std::expected<void, Error> SetAPIKey(std::string_view key, const Context& ctx = Context());
    // Stores the key off the calling thread; `done` runs there with the outcome.
    void SetAPIKeyInBackground(std::string key, Context ctx, APIKeyHolder::Done done);
    // Reads the credential store again in the background (window activated,
    // scan started) while no key is known, so that a key stored or unlocked
    // meanwhile is picked up. Never asks the user anything.
    void RefreshAPIKey();
    // Whether the credential store is open, locked or missing.
    KeyringState Keyring();
    // Asks the desktop to unlock the keyring (on the user's action only);
    // `done` runs off the calling thread with the outcome.
    void UnlockKeyring(Context ctx, APIKeyHolder::Done done);
    // Called on a background thread when a read finds a different key or the
    // keyring's state changes.
    void OnAPIKeyChanged(std::function<void()> changed);
    // Waits until the key store has no read or write running or waiting,
    // at most `timeout`; true when it is idle. Lets a caller (a test) know
    // that nothing more will happen without a new request.
    bool WaitUntilAPIKeyIdle(std::chrono::milliseconds timeout);

    // A value queued by an InBackground form is read at once (see
    // PendingValue); the others are read once written.
    std::string BaseURL() const;
    std::expected<void, Error> SetBaseURL(std::string_view url);
    void SetBaseURLInBackground(std::string url, WriteQueue::Done done);

    // "system" when the stored text is empty or absent; any other text as stored.
    std::string Theme() const;
    std::expected<void, Error> SetTheme(std::string_view theme);
    void SetThemeInBackground(std::string theme, WriteQueue::Done done);

    // Ok only when both stored values are greater than 0.
    StoredSize WindowSize() const;
    std::expected<void, Error> SetWindowSize(float width, float height);
    void SetWindowSizeInBackground(float width, float height, WriteQueue::Done done);

    bool CommunityReportingEnabled() const;
    std::expected<void, Error> SetCommunityReportingEnabled(bool enabled);
    void SetCommunityReportingEnabledInBackground(bool enabled, WriteQueue::Done done);

    // The watch's interval in seconds as last chosen; 0 when never chosen.
    double WatchIntervalSeconds() const;
    void SetWatchIntervalSecondsInBackground(double seconds, WriteQueue::Done done);

    // Blocks until every queued preference write has run, at most `timeout`;
    // false when time ran out (and logged).
    bool WaitForWrites(std::chrono::milliseconds timeout);

private:
    std::shared_ptr<Preferences> prefs_;
    APIKeyHolder apiKey_;
    std::shared_ptr<PendingValue<std::string>> pendingBaseURL_ = std::make_shared<PendingValue<std::string>>();
    std::shared_ptr<PendingValue<bool>> pendingReporting_ = std::make_shared<PendingValue<bool>>();
};

}  // namespace qv::settings
