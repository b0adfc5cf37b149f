#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/context.h"
#include "base/error.h"
#include "platform/credentials.h"
#include "settings/preferences.h"

namespace qv::settings {

// Where a key of older versions may still sit, in the clear.
inline constexpr std::string_view legacyAPIKeyKey = "quorvalan.apiKey";

// The API key in the credential store, held in memory after the first
// successful read since this application is its only writer and callers ask
// for it often. Reads run on a background thread and callers wait for at most
// `readWait`, so a slow or locked store never stalls the interface; until the
// read is done the key reads as empty. Thread-safe.
class APIKeyHolder {
public:
    struct Timing {
        std::chrono::milliseconds readWait{500};
        std::chrono::milliseconds writeLimit{2000};
        // After a failed read, the store is asked again no sooner than this.
        std::chrono::milliseconds retryAfter{30000};
    };

    // Starts reading the key at once.
    APIKeyHolder(std::shared_ptr<Preferences> prefs, std::shared_ptr<platform::CredentialEntry> entry,
                 Timing timing);
    // Cancels a read still in progress and waits for it to end.
    ~APIKeyHolder();
    APIKeyHolder(const APIKeyHolder&) = delete;
    APIKeyHolder& operator=(const APIKeyHolder&) = delete;

    // The key, or empty when there is none or it is not known yet. A key still
    // in the preferences moves to the credential store on the first read.
    std::string Get();
    // Stores `key` (deletes the entry when empty) and removes the legacy copy,
    // waiting at most twice `writeLimit`. When the store fails nothing changes.
    std::expected<void, Error> Set(std::string_view key);

private:
    void startReadLocked();
    std::expected<std::string, Error> load(std::uint64_t generation);
    // One write to the credential store at a time, so that a migration never
    // writes the old key over one that Set stores. False when the turn did not
    // come within writeLimit, or, with `generation`, when Set stored a key since.
    bool takeWriteTurn(std::optional<std::uint64_t> generation = std::nullopt);
    void endWriteTurn();

    const std::shared_ptr<Preferences> prefs_;
    const std::shared_ptr<platform::CredentialEntry> entry_;
    const Timing timing_;
    const Context life_;

    std::mutex lock_;
    std::condition_variable readDone_;
    std::optional<std::string> key_;
    std::uint64_t generation_ = 0;  // counts successful Set calls
    bool reading_ = false;
    std::chrono::steady_clock::time_point readDeadline_;
    std::optional<std::chrono::steady_clock::time_point> lastFailure_;
    std::thread reader_;
    bool writing_ = false;
    std::condition_variable writeDone_;
};

}  // namespace qv::settings
