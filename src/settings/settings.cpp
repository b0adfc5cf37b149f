/*
 * Implements Store by passing the API-key calls to APIKeyHolder and reading and writing the other
 * settings through Preferences, either at once or queued with Later. Two InBackground setters,
 * base URL and community reporting, also Hold the queued value in a PendingValue, so their getters
 * return it before the write has run. The wrapped `done` Releases that hold once the write
 * finishes. Theme, watch interval and window size have no such hold, so their getters return the
 * stored value until the queued write runs.
 */
#include "settings/settings.h"

namespace qv::settings {

namespace {

// One write for both, so that no kill leaves a width without its height.
std::expected<void, Error> writeWindowSize(Preferences& prefs, float width, float height) {
    return prefs.SetFloats({{windowWidthKey, width}, {windowHeightKey, height}});
}

// `done`, after the pending value of this write is let go, so that `done`
// reads what the store now holds.
template <typename T>
WriteQueue::Done releasing(std::shared_ptr<PendingValue<T>> pending, std::uint64_t ticket, WriteQueue::Done done) {
    // The lambda keeps a share of the pending holder, so the holder stays alive until the write
    // has run even if the Store is destroyed first.
    return [pending = std::move(pending), ticket, done = std::move(done)](const std::expected<void, Error>& outcome) {
        pending->Release(ticket);
        if (done) done(outcome);
    };
}

}  // namespace

// prefs_ is declared before apiKey_, so it copies `prefs` before apiKey_'s initializer moves from
// it; swapping those members would leave prefs_ null.
Store::Store(std::shared_ptr<Preferences> prefs, std::shared_ptr<platform::CredentialEntry> apiKeyEntry,
             APIKeyHolder::Timing timing)
    : prefs_(prefs), apiKey_(std::move(prefs), std::move(apiKeyEntry), timing) {}

std::shared_ptr<platform::CredentialEntry> Store::SystemAPIKeyEntry(std::string_view appID) {
    return platform::systemCredentialEntry(std::string(appID), "apiKey");
}

std::string Store::APIKey() { return apiKey_.Get(); }

std::expected<void, Error> Store::SetAPIKey(std::string_view key, const Context& ctx) { return apiKey_.Set(key, ctx); }

void Store::SetAPIKeyInBackground(std::string key, Context ctx, APIKeyHolder::Done done) {
    apiKey_.SetInBackground(std::move(key), std::move(ctx), std::move(done));
}

void Store::RefreshAPIKey() { apiKey_.Refresh(); }

KeyringState Store::Keyring() { return apiKey_.Keyring(); }

void Store::UnlockKeyring(Context ctx, APIKeyHolder::Done done) { apiKey_.Unlock(std::move(ctx), std::move(done)); }

void Store::OnAPIKeyChanged(std::function<void()> changed) { apiKey_.SetListener(std::move(changed)); }

bool Store::WaitUntilAPIKeyIdle(std::chrono::milliseconds timeout) { return apiKey_.WaitUntilIdle(timeout); }

std::string Store::BaseURL() const {
    // A queued URL that is not yet written answers first, so a caller sees its own
    // SetBaseURLInBackground at once.
    if (auto pending = pendingBaseURL_->Get()) return *pending;
    return prefs_->Text(baseURLKey);
}

std::expected<void, Error> Store::SetBaseURL(std::string_view url) { return prefs_->SetText(baseURLKey, url); }

void Store::SetBaseURLInBackground(std::string url, WriteQueue::Done done) {
    // Hold comes before Later so the value is visible as soon as this call returns; the ticket
    // pairs the later Release with this write.
    const auto ticket = pendingBaseURL_->Hold(url);
    // The key doubles as the queue slot, so a newer URL queued before this write starts takes its
    // place.
    prefs_->Later(std::string(baseURLKey), [prefs = prefs_, url = std::move(url)] { return prefs->SetText(baseURLKey, url); },
                  releasing(pendingBaseURL_, ticket, std::move(done)));
}

std::string Store::Theme() const {
    std::string theme = prefs_->Text(themeKey);
    return theme.empty() ? std::string("system") : theme;
}

std::expected<void, Error> Store::SetTheme(std::string_view theme) { return prefs_->SetText(themeKey, theme); }

void Store::SetThemeInBackground(std::string theme, WriteQueue::Done done) {
    prefs_->Later(std::string(themeKey),
                  [prefs = prefs_, theme = std::move(theme)] { return prefs->SetText(themeKey, theme); },
                  std::move(done));
}

double Store::WatchIntervalSeconds() const { return prefs_->Float(watchIntervalKey); }

void Store::SetWatchIntervalSecondsInBackground(double seconds, WriteQueue::Done done) {
    prefs_->Later(std::string(watchIntervalKey),
                  [prefs = prefs_, seconds] { return prefs->SetFloat(watchIntervalKey, seconds); }, std::move(done));
}

StoredSize Store::WindowSize() const {
    const double width = prefs_->Float(windowWidthKey);
    const double height = prefs_->Float(windowHeightKey);
    // Written as negations so that NaN also fails: width 800 with height 0, or either value NaN,
    // gives the default {0, 0, false}.
    if (!(width > 0) || !(height > 0)) return {};
    return {static_cast<float>(width), static_cast<float>(height), true};
}

std::expected<void, Error> Store::SetWindowSize(float width, float height) {
    return writeWindowSize(*prefs_, width, height);
}

void Store::SetWindowSizeInBackground(float width, float height, WriteQueue::Done done) {
    // Both sizes go under the width key's slot, so a later size replaces a queued one whole, never
    // only its width.
    prefs_->Later(std::string(windowWidthKey),
                  [prefs = prefs_, width, height] { return writeWindowSize(*prefs, width, height); }, std::move(done));
}

bool Store::CommunityReportingEnabled() const {
    if (auto pending = pendingReporting_->Get()) return *pending;
    return prefs_->Flag(communityReportingKey, true);
}

std::expected<void, Error> Store::SetCommunityReportingEnabled(bool enabled) {
    return prefs_->SetFlag(communityReportingKey, enabled);
}

void Store::SetCommunityReportingEnabledInBackground(bool enabled, WriteQueue::Done done) {
    const auto ticket = pendingReporting_->Hold(enabled);
    prefs_->Later(std::string(communityReportingKey),
                  [prefs = prefs_, enabled] { return prefs->SetFlag(communityReportingKey, enabled); },
                  releasing(pendingReporting_, ticket, std::move(done)));
}

bool Store::WaitForWrites(std::chrono::milliseconds timeout) { return prefs_->WaitForWrites(timeout); }

}  // namespace qv::settings
