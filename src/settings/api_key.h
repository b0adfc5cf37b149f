#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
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

// The API key in the credential store, with an in-memory copy that Get answers
// from at once, since callers ask for it often (every table cell). The store is
// read on a background thread: at start, whenever Refresh is called, and, while
// no key is known or a legacy key still waits to move, on a Get at most every
// `retryAfter`; a locked store that answers "no entry" therefore never strands
// the user signed out. Writes run one at a time on a background thread without
// a time limit, so that a person can answer the store's unlock prompt; a
// caller can cancel them. Thread-safe.
class APIKeyHolder {
public:
    struct Timing {
        // The first Get waits this long for the first read.
        std::chrono::milliseconds readWait{500};
        // Get asks the store again no sooner than this after the last read.
        std::chrono::milliseconds retryAfter{30000};
        // Refresh is ignored this soon after a read ended: an unlock prompt
        // that was dismissed hands the focus back, and that must not prompt again.
        std::chrono::milliseconds refreshGap{2000};
    };
    using Done = std::function<void(std::expected<void, Error>)>;

    // Starts reading the key at once.
    APIKeyHolder(std::shared_ptr<Preferences> prefs, std::shared_ptr<platform::CredentialEntry> entry,
                 Timing timing);
    // Cancels the reads and writes still in progress and waits for them to end.
    ~APIKeyHolder();
    APIKeyHolder(const APIKeyHolder&) = delete;
    APIKeyHolder& operator=(const APIKeyHolder&) = delete;

    // The copy, or empty when there is none. A key still in the preferences is
    // used and moved to the credential store, never dropped before it is there.
    std::string Get();
    // Reads the store again in the background, unless a read is running.
    void Refresh();
    // Calls `changed` on a background thread whenever a read finds a key
    // different from the copy; Set does not call it.
    void SetListener(std::function<void()> changed);

    // Queues storing `key` (deleting the entry when empty) and removing the
    // legacy copy; `done` runs on the writing thread with the outcome. A
    // failed or cancelled write changes nothing. Supersedes a pending move of
    // the legacy key.
    void SetInBackground(std::string key, Context ctx, Done done);
    // SetInBackground, waiting for its outcome.
    std::expected<void, Error> Set(std::string_view key, const Context& ctx = Context());

private:
    void startReadLocked();
    void read(std::uint64_t generation);
    // False once the holder is stopping.
    bool queueLocked(std::function<void()> job);
    void queueMigrationLocked(std::string legacy, std::uint64_t generation);
    std::expected<void, Error> store(const std::string& key, const Context& ctx);
    void writeLoop();

    const std::shared_ptr<Preferences> prefs_;
    const std::shared_ptr<platform::CredentialEntry> entry_;
    const Timing timing_;
    const Context life_;

    std::mutex lock_;
    std::optional<std::string> key_;  // nullopt until the first read ends
    std::uint64_t generation_ = 0;     // counts successful writes of a user's key
    std::function<void()> listener_;

    std::condition_variable wake_;  // the reader and the writer wait on it
    bool stopping_ = false;

    bool reading_ = false;
    bool readRequested_ = false;
    std::condition_variable readDone_;
    std::chrono::steady_clock::time_point readDeadline_;
    std::optional<std::chrono::steady_clock::time_point> lastReadEnd_;
    std::thread reader_;

    bool migrationPending_ = false;  // the legacy key is not in the credential store yet
    bool migrationQueued_ = false;
    Context migration_;

    std::deque<std::function<void()>> jobs_;
    std::thread writer_;
};

}  // namespace qv::settings
