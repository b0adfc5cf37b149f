#include "settings/api_key.h"

#include <future>

#include <fmt/core.h>

namespace qv::settings {

using Clock = std::chrono::steady_clock;

namespace {

KeyringState keyringStateOf(const std::expected<platform::CredentialRead, Error>& answer) {
    using Status = KeyringState::Status;
    if (!answer) return {Status::Failed, answer.error().message()};
    switch (answer->state) {
        case platform::CredentialRead::State::Found:
        case platform::CredentialRead::State::Missing: return {Status::Open, {}};
        case platform::CredentialRead::State::Locked: return {Status::Locked, {}};
        case platform::CredentialRead::State::NoService: return {Status::NoService, answer->detail};
    }
    return {};
}

// What the store said after a write failed: the read's state (locked, no
// service), with the write's own failure as the detail, since that is what
// the user must see; a store that reads fine but did not write has Failed.
KeyringState afterFailedWrite(const std::expected<platform::CredentialRead, Error>& answer, const Error& failure) {
    using Status = KeyringState::Status;
    KeyringState state = keyringStateOf(answer);
    if (state.status == Status::Open || state.status == Status::Unknown) state.status = Status::Failed;
    state.detail = failure.message();
    return state;
}

// How long a write that was cancelled waits to learn whether the store took
// it all the same; reading never asks the user anything.
constexpr auto kReadBackWait = std::chrono::seconds(5);

// A store call that never starts once its context has ended.
std::expected<void, Error> writeEntry(platform::CredentialEntry& entry, const Context& ctx, const std::string& key) {
    if (auto ended = ctx.err()) return std::unexpected(*ended);
    return key.empty() ? entry.erase(ctx) : entry.write(ctx, key);
}

}  // namespace

APIKeyHolder::APIKeyHolder(std::shared_ptr<Preferences> prefs, std::shared_ptr<platform::CredentialEntry> entry,
                           Timing timing)
    : prefs_(std::move(prefs)), entry_(std::move(entry)), timing_(timing) {
    std::lock_guard guard(lock_);
    reader_ = std::thread([this] {
        std::unique_lock guard(lock_);
        while (true) {
            wake_.wait(guard, [this] { return stopping_ || readRequested_; });
            if (stopping_) return;
            readRequested_ = false;
            const std::uint64_t generation = generation_;
            const std::uint64_t writesTold = writesToldAtRequest_;
            guard.unlock();
            read(generation, writesTold);
            guard.lock();
        }
    });
    startReadLocked();
}

APIKeyHolder::~APIKeyHolder() {
    life_.cancel();
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    reader_.join();
    if (writer_.joinable()) writer_.join();
}

std::string APIKeyHolder::Get() {
    std::unique_lock guard(lock_);
    const bool wanted = !key_ || key_->empty() || migrationPending_;
    if (key_ && wanted && !reading_ && (!lastReadEnd_ || timing_.now() - *lastReadEnd_ >= timing_.retryAfter)) {
        startReadLocked();
    }
    if (!key_) readDone_.wait_until(guard, readDeadline_, [this] { return !reading_; });
    return key_.value_or(std::string());
}

void APIKeyHolder::Refresh() {
    std::lock_guard guard(lock_);
    const bool wanted = !key_ || key_->empty() || migrationPending_;
    if (!wanted || reading_ || (lastReadEnd_ && timing_.now() - *lastReadEnd_ < timing_.refreshGap)) return;
    startReadLocked();
}

KeyringState APIKeyHolder::Keyring() {
    std::lock_guard guard(lock_);
    return keyring_;
}

bool APIKeyHolder::noteKeyringState(const std::expected<platform::CredentialRead, Error>& answer) {
    // A read that the holder's own end cancelled says nothing about the store.
    if (!answer && answer.error().isCanceled()) return false;
    auto next = keyringStateOf(answer);
    if (next == keyring_) return false;
    keyring_ = std::move(next);
    return true;
}

void APIKeyHolder::Unlock(Context ctx, Done done) {
    std::unique_lock guard(lock_);
    auto job = [this, ctx = std::move(ctx), done] {
        const Context call = ctx.withCancel();
        const Context::Subscription endWithHolder = life_.onDone([call] { call.cancel(); });
        std::expected<void, Error> outcome;
        if (auto ended = call.err()) outcome = std::unexpected(*ended);
        else outcome = entry_->unlock(call);
        if (!outcome) outcome = std::unexpected(Error::wrap("settings: the keyring was not unlocked", outcome.error()));
        {
            // Read at once, also right after an earlier read (the user asked),
            // and again after one still running, which began before the unlock.
            std::lock_guard guard(lock_);
            if (!stopping_) startReadLocked();
        }
        if (done) done(std::move(outcome));
    };
    if (queueLocked(std::move(job))) return;
    guard.unlock();
    if (done) done(std::unexpected(Error::wrap("settings: the keyring was not unlocked", Error::canceled())));
}

void APIKeyHolder::SetListener(std::function<void()> changed) {
    std::lock_guard guard(lock_);
    listener_ = std::move(changed);
}

bool APIKeyHolder::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return readDone_.wait_for(guard, timeout, [this] { return !reading_ && !writing_ && jobs_.empty(); });
}

void APIKeyHolder::startReadLocked() {
    writesToldAtRequest_ = writesTold_;
    reading_ = true;
    readRequested_ = true;
    readDeadline_ = Clock::now() + timing_.readWait;
    wake_.notify_all();
}

void APIKeyHolder::read(std::uint64_t generation, std::uint64_t writesTold) {
    const auto answer = entry_->read(life_);
    const std::string legacy = prefs_->Text(legacyAPIKeyKey);
    const bool inStore = answer && answer->state == platform::CredentialRead::State::Found && !answer->secret.empty();
    std::function<void()> notify;
    bool current = false;
    {
        std::lock_guard guard(lock_);
        current = generation == generation_;
        reading_ = false;
        lastReadEnd_ = timing_.now();
        readDone_.notify_all();
        // A write that ended after this read was asked for told the newer
        // state, with its cause.
        if (writesTold == writesTold_ && noteKeyringState(answer)) notify = listener_;
        const std::string before = key_.value_or(std::string());
        if (!current) {
            // A key that Set stored meanwhile is newer than what was read.
        } else if (inStore) {
            key_ = answer->secret;
            migrationPending_ = false;
        } else if (!legacy.empty()) {
            key_ = legacy;
            migrationPending_ = true;
            // Only a store that is open may take the key over: a locked one
            // would ask the user to unlock it, unasked.
            if (answer && answer->state == platform::CredentialRead::State::Missing)
                queueMigrationLocked(legacy, generation);
        } else {
            // A known key stays: the store may only be out of reach for now.
            key_ = before;
        }
        if (key_.value_or(std::string()) != before) notify = listener_;
    }
    // The store holds a key, so a copy in the clear is only a leftover.
    if (inStore && !legacy.empty() && current) (void)prefs_->Remove(legacyAPIKeyKey);
    if (notify) notify();
}

bool APIKeyHolder::queueLocked(std::function<void()> job) {
    if (stopping_) return false;
    jobs_.push_back(std::move(job));
    if (!writer_.joinable()) writer_ = std::thread([this] { writeLoop(); });
    wake_.notify_all();
    return true;
}

void APIKeyHolder::writeLoop() {
    std::unique_lock guard(lock_);
    while (true) {
        wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        // Jobs left at the end run with the ended context, so each still reports.
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        writing_ = true;
        guard.unlock();
        job();
        guard.lock();
        writing_ = false;
        readDone_.notify_all();
    }
}

void APIKeyHolder::queueMigrationLocked(std::string legacy, std::uint64_t generation) {
    if (migrationQueued_) return;
    migrationQueued_ = true;
    migration_ = life_.withCancel();
    (void)queueLocked([this, legacy = std::move(legacy), generation, ctx = migration_] {
        const auto written = writeEntry(*entry_, ctx, legacy);
        {
            std::lock_guard guard(lock_);
            migrationQueued_ = false;
            // A failed move stays pending and is tried again by a later read.
            if (!written || generation != generation_) return;
            migrationPending_ = false;
        }
        // The clear copy goes only now that the store holds the key.
        (void)prefs_->Remove(legacyAPIKeyKey);
    });
}

std::expected<void, Error> APIKeyHolder::store(const std::string& key, const Context& ctx) {
    const Context call = ctx.withCancel();
    const Context::Subscription endWithHolder = life_.onDone([call] { call.cancel(); });
    if (key.empty()) return signOut(call);
    auto stored = writeEntry(*entry_, call, key);
    // A cancel can reach us after the store took the key: then the key the
    // store holds is the one in use, and the caller hears that it was saved.
    if (!stored && stored.error().isCanceled() && storeHolds(key)) stored = std::expected<void, Error>();
    if (!stored) {
        if (!stored.error().isCanceled()) {
            // Tell the caller's caller why: the write's own failure, in the
            // state the store is in now.
            const auto answer = entry_->read(call);
            std::lock_guard guard(lock_);
            if (answer || !answer.error().isCanceled()) {
                keyring_ = afterFailedWrite(answer, stored.error());
                ++writesTold_;
            }
        }
        return std::unexpected(Error::wrap("settings: cannot store the API key", stored.error()));
    }
    {
        std::lock_guard guard(lock_);
        key_ = key;
        ++generation_;
        migrationPending_ = false;
        keyring_ = {KeyringState::Status::Open, {}};
        ++writesTold_;
    }
    // The key is saved and in use; a clear copy that stays behind is a fault
    // of the preferences file, not of the save, so it is logged, not returned.
    if (auto removed = prefs_->Remove(legacyAPIKeyKey); !removed)
        fmt::print(stderr, "settings: the API key is in the keyring, but its old copy stays in the preferences: {}\n",
                   removed.error().message());
    return {};
}

std::expected<void, Error> APIKeyHolder::signOut(const Context& call) {
    // The copy in the clear goes whatever the store says: it is this
    // application's own file, and the user asked for the key to go.
    const bool hadLegacy = prefs_->Has(legacyAPIKeyKey);
    const auto removedLegacy = prefs_->Remove(legacyAPIKeyKey);
    auto erased = writeEntry(*entry_, call, "");
    if (!erased && erased.error().isCanceled() && storeHolds(std::nullopt)) erased = std::expected<void, Error>();
    {
        std::lock_guard guard(lock_);
        if (erased) {
            key_ = std::string();
            ++generation_;
            migrationPending_ = false;
        } else if (removedLegacy && migrationPending_) {
            // The key in use was that copy, now gone.
            key_ = std::string();
            ++generation_;
            migrationPending_ = false;
        }
    }
    if (!removedLegacy) return std::unexpected(Error::wrap("settings: cannot remove the API key from the preferences",
                                                           removedLegacy.error()));
    if (!erased) {
        if (erased.error().isCanceled()) return std::unexpected(erased.error());
        return std::unexpected(Error::wrap(hadLegacy ? "settings: the API key was removed from the preferences but "
                                                       "not from the keyring"
                                                     : "settings: cannot remove the API key from the keyring",
                                           erased.error()));
    }
    return {};
}

bool APIKeyHolder::storeHolds(const std::optional<std::string>& key) {
    if (life_.done()) return false;
    const auto answer = entry_->read(life_.withTimeout(kReadBackWait));
    if (!answer) return false;
    using State = platform::CredentialRead::State;
    if (!key) return answer->state == State::Missing;
    return answer->state == State::Found && answer->secret == *key;
}

void APIKeyHolder::SetInBackground(std::string key, Context ctx, Done done) {
    std::unique_lock guard(lock_);
    // The user's key replaces the legacy one: a move waiting on the store ends.
    migration_.cancel();
    auto job = [this, key = std::move(key), ctx = std::move(ctx), done] {
        auto outcome = store(key, ctx);
        if (done) done(std::move(outcome));
    };
    if (queueLocked(std::move(job))) return;
    guard.unlock();
    if (done) done(std::unexpected(Error::wrap("settings: cannot store the API key", Error::canceled())));
}

std::expected<void, Error> APIKeyHolder::Set(std::string_view key, const Context& ctx) {
    std::promise<std::expected<void, Error>> outcome;
    auto result = outcome.get_future();
    SetInBackground(std::string(key), ctx, [&outcome](std::expected<void, Error> r) { outcome.set_value(std::move(r)); });
    return result.get();
}

}  // namespace qv::settings
