#include "settings/api_key.h"

#include <future>

namespace qv::settings {

using Clock = std::chrono::steady_clock;

namespace {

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
            guard.unlock();
            read(generation);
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
    if (key_ && wanted && !reading_ && (!lastReadEnd_ || Clock::now() - *lastReadEnd_ >= timing_.retryAfter)) {
        startReadLocked();
    }
    if (!key_) readDone_.wait_until(guard, readDeadline_, [this] { return !reading_; });
    return key_.value_or(std::string());
}

void APIKeyHolder::Refresh() {
    std::lock_guard guard(lock_);
    if (reading_ || (lastReadEnd_ && Clock::now() - *lastReadEnd_ < timing_.refreshGap)) return;
    startReadLocked();
}

void APIKeyHolder::SetListener(std::function<void()> changed) {
    std::lock_guard guard(lock_);
    listener_ = std::move(changed);
}

void APIKeyHolder::startReadLocked() {
    reading_ = true;
    readRequested_ = true;
    readDeadline_ = Clock::now() + timing_.readWait;
    wake_.notify_all();
}

void APIKeyHolder::read(std::uint64_t generation) {
    auto stored = entry_->read(life_);
    const std::string legacy = prefs_->Text(legacyAPIKeyKey);
    const bool inStore = stored && *stored && !(*stored)->empty();
    std::function<void()> notify;
    {
        std::lock_guard guard(lock_);
        reading_ = false;
        lastReadEnd_ = Clock::now();
        readDone_.notify_all();
        // A key that Set stored meanwhile is newer than what was read.
        if (generation != generation_) return;
        const std::string before = key_.value_or(std::string());
        if (inStore) {
            key_ = std::move(**stored);
            migrationPending_ = false;
        } else if (!legacy.empty()) {
            key_ = legacy;
            migrationPending_ = true;
            // Only a store that answered may take the key over.
            if (stored) queueMigrationLocked(legacy, generation);
        } else {
            // "No entry" may only mean that the store is locked: a known key stays.
            key_ = before;
        }
        if (*key_ != before) notify = listener_;
    }
    // The store holds a key, so a copy in the clear is only a leftover.
    if (inStore && !legacy.empty()) (void)prefs_->Remove(legacyAPIKeyKey);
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
        guard.unlock();
        job();
        guard.lock();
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
    if (auto stored = writeEntry(*entry_, call, key); !stored) {
        return std::unexpected(Error::wrap("settings: cannot store the API key", stored.error()));
    }
    {
        std::lock_guard guard(lock_);
        key_ = key;
        ++generation_;
        migrationPending_ = false;
    }
    return prefs_->Remove(legacyAPIKeyKey);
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
