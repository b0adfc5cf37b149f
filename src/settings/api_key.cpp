#include "settings/api_key.h"

namespace qv::settings {

using Clock = std::chrono::steady_clock;

APIKeyHolder::APIKeyHolder(std::shared_ptr<Preferences> prefs, std::shared_ptr<platform::CredentialEntry> entry,
                           Timing timing)
    : prefs_(std::move(prefs)), entry_(std::move(entry)), timing_(timing) {
    std::lock_guard guard(lock_);
    startReadLocked();
}

APIKeyHolder::~APIKeyHolder() {
    life_.cancel();
    if (reader_.joinable()) reader_.join();
}

std::string APIKeyHolder::Get() {
    std::unique_lock guard(lock_);
    if (key_) return *key_;
    if (!reading_ && (!lastFailure_ || Clock::now() - *lastFailure_ >= timing_.retryAfter)) startReadLocked();
    readDone_.wait_until(guard, readDeadline_, [this] { return !reading_; });
    return key_.value_or(std::string());
}

void APIKeyHolder::startReadLocked() {
    // A finished reader has published its result and needs the lock no more.
    if (reader_.joinable()) reader_.join();
    reading_ = true;
    readDeadline_ = Clock::now() + timing_.readWait;
    reader_ = std::thread([this, generation = generation_] {
        auto loaded = load(generation);
        std::lock_guard guard(lock_);
        reading_ = false;
        // A key that Set stored meanwhile is newer than what was read.
        if (generation == generation_) {
            if (loaded) {
                key_ = std::move(*loaded);
            } else {
                lastFailure_ = Clock::now();
            }
        }
        readDone_.notify_all();
    });
}

std::expected<std::string, Error> APIKeyHolder::load(std::uint64_t generation) {
    auto stored = entry_->read(life_);
    if (stored && *stored && !(*stored)->empty()) return std::move(**stored);
    std::string legacy = prefs_->Text(legacyAPIKeyKey);
    if (legacy.empty()) {
        if (!stored) return std::unexpected(stored.error());
        return std::string();
    }
    // Only a store that answered takes the key over; the clear copy goes only
    // once the store holds it, so that a failure never loses the key.
    if (stored && takeWriteTurn(generation)) {
        if (entry_->write(life_.withTimeout(timing_.writeLimit), legacy)) (void)prefs_->Remove(legacyAPIKeyKey);
        endWriteTurn();
    }
    return legacy;
}

bool APIKeyHolder::takeWriteTurn(std::optional<std::uint64_t> generation) {
    std::unique_lock guard(lock_);
    if (!writeDone_.wait_for(guard, timing_.writeLimit, [this] { return !writing_; })) return false;
    if (generation && *generation != generation_) return false;
    writing_ = true;
    return true;
}

void APIKeyHolder::endWriteTurn() {
    std::lock_guard guard(lock_);
    writing_ = false;
    writeDone_.notify_all();
}

std::expected<void, Error> APIKeyHolder::Set(std::string_view key) {
    if (!takeWriteTurn()) return std::unexpected(Error("settings: the credential store is busy; try again"));
    const Context ctx = life_.withTimeout(timing_.writeLimit);
    auto stored = key.empty() ? entry_->erase(ctx) : entry_->write(ctx, key);
    if (stored) {
        std::lock_guard guard(lock_);
        key_ = std::string(key);
        ++generation_;
    }
    endWriteTurn();
    if (!stored) return std::unexpected(Error::wrap("settings: cannot store the API key", stored.error()));
    return prefs_->Remove(legacyAPIKeyKey);
}

}  // namespace qv::settings
