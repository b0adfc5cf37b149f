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

// What the credential store said at its last answer.
struct KeyringState {
    enum class Status {
        Unknown,    // not asked yet
        Open,       // answered: the key, or no key
        Locked,     // a key may sit in a locked keyring: the user can unlock it
        NoService,  // no credential store answers (no keyring daemon, no session bus)
        Failed,     // answered with an error
    };
    Status status = Status::Unknown;
    std::string detail;  // the store's own words: why NoService, or what failed (a write's own failure)

    bool operator==(const KeyringState&) const = default;
};

// The API key in the credential store, with an in-memory copy that Get answers
// from at once, since callers ask for it often (every table cell). The store is
// read on a background thread at start; after that only while no key is known
// (or a legacy key still waits to move): on Refresh, or on a Get at most every
// `retryAfter`. Reads never unlock anything, so they never make the desktop ask
// the user: a locked keyring is a state (Keyring) that the user may end with
// Unlock. Writes and Unlock run one at a time on a background thread without a
// time limit, so that a person can answer the store's unlock prompt; a caller
// can cancel them. Thread-safe.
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
        // The clock that retryAfter and refreshGap are measured on; tests
        // pass their own, so that no test depends on the machine's speed.
        std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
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
    // Reads the store again in the background when no key is known (or a
    // legacy key waits to move), unless a read is running.
    void Refresh();
    // What the store said at its last answer.
    KeyringState Keyring();
    // Asks the store to unlock (the desktop's prompt: call it on the user's
    // action), then reads the key; `done` runs on the writing thread with the
    // outcome of the unlock.
    void Unlock(Context ctx, Done done);
    // Calls `changed` on a background thread whenever a read finds a key
    // different from the copy, or the keyring's state changes; Set does not
    // call it.
    void SetListener(std::function<void()> changed);
    // Waits until no read or write runs or waits to run, at most `timeout`;
    // true when idle.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);

    // Queues storing `key` (deleting the entry when empty) and removing the
    // legacy copy; `done` runs on the writing thread with the outcome. A
    // failed or cancelled write changes nothing, with one exception: signing
    // out (the empty key) removes the legacy copy from the preferences even
    // when the store cannot be reached, and the error then says so. A cancel
    // that came too late (the store holds the new key, or no longer holds
    // one) counts as success. After a failed write Keyring tells the state
    // and, as its detail, the write's own failure. Supersedes a pending move
    // of the legacy key.
    void SetInBackground(std::string key, Context ctx, Done done);
    // SetInBackground, waiting for its outcome.
    std::expected<void, Error> Set(std::string_view key, const Context& ctx = Context());

private:
    void startReadLocked();
    void read(std::uint64_t generation, std::uint64_t writesTold);
    // False once the holder is stopping.
    bool queueLocked(std::function<void()> job);
    void queueMigrationLocked(std::string legacy, std::uint64_t generation);
    std::expected<void, Error> store(const std::string& key, const Context& ctx);
    std::expected<void, Error> signOut(const Context& ctx);
    // Whether the store now holds `key` (nullopt: no entry), read without
    // unlocking; false when it cannot tell.
    bool storeHolds(const std::optional<std::string>& key);
    // Takes the state from a read's answer; true when it changed. Holds lock_.
    bool noteKeyringState(const std::expected<platform::CredentialRead, Error>& answer);
    void writeLoop();

    const std::shared_ptr<Preferences> prefs_;
    const std::shared_ptr<platform::CredentialEntry> entry_;
    const Timing timing_;
    const Context life_;

    std::mutex lock_;
    std::optional<std::string> key_;  // nullopt until the first read ends
    std::uint64_t generation_ = 0;     // counts successful writes of a user's key
    std::function<void()> listener_;
    KeyringState keyring_;
    std::uint64_t writesTold_ = 0;  // counts writes that set keyring_
    std::uint64_t writesToldAtRequest_ = 0;

    std::condition_variable wake_;  // the reader and the writer wait on it
    bool stopping_ = false;

    bool reading_ = false;
    bool readRequested_ = false;
    bool writing_ = false;
    std::condition_variable readDone_;  // also when a write job ends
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
