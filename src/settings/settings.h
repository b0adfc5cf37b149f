#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/credentials.h"
#include "settings/api_key.h"
#include "settings/preferences.h"

namespace qv::settings {

inline constexpr std::string_view baseURLKey = "quorvalan.baseURL";
inline constexpr std::string_view themeKey = "quorvalan.theme";
inline constexpr std::string_view windowWidthKey = "quorvalan.windowWidth";
inline constexpr std::string_view windowHeightKey = "quorvalan.windowHeight";
inline constexpr std::string_view communityReportingKey = "quorvalan.communityReporting";

struct StoredSize {
    float Width = 0;
    float Height = 0;
    bool Ok = false;
};

// The user's typed settings over the preference store, and the API key in the
// credential store. Setters return the error when the value could not be
// stored. Thread-safe.
class Store {
public:
    Store(std::shared_ptr<Preferences> prefs, std::shared_ptr<platform::CredentialEntry> apiKeyEntry,
          APIKeyHolder::Timing timing = {});

    // The credential store's entry that holds this application's API key.
    static std::shared_ptr<platform::CredentialEntry> SystemAPIKeyEntry(std::string_view appID);

    // Empty means not signed in.
    std::string APIKey();
    std::expected<void, Error> SetAPIKey(std::string_view key);

    std::string BaseURL() const;
    std::expected<void, Error> SetBaseURL(std::string_view url);

    // "system" when the stored text is empty or absent; any other text as stored.
    std::string Theme() const;
    std::expected<void, Error> SetTheme(std::string_view theme);

    // Ok only when both stored values are greater than 0.
    StoredSize WindowSize() const;
    std::expected<void, Error> SetWindowSize(float width, float height);

    bool CommunityReportingEnabled() const;
    std::expected<void, Error> SetCommunityReportingEnabled(bool enabled);

private:
    std::shared_ptr<Preferences> prefs_;
    APIKeyHolder apiKey_;
};

}  // namespace qv::settings
