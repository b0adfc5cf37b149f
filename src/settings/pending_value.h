#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace qv::settings {

// A value queued for the preference writer but not yet written. Reads take it
// over the stored value, so a choice (turning community reports off, another
// lookup address) holds from the moment it is made, not from the moment the
// disk has it. Thread-safe.
template <typename T>
class PendingValue {
public:
    // Holds `value`; the returned ticket clears it once its write is done.
    std::uint64_t Hold(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
        return ++ticket_;
    }
    // Drops the held value unless a later Hold replaced it: written, it is
    // now what the store reads; failed, the stored value holds again.
    void Release(std::uint64_t ticket) {
        std::lock_guard lock(mutex_);
        if (ticket == ticket_) value_.reset();
    }
    std::optional<T> Get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
    std::uint64_t ticket_ = 0;
};

}  // namespace qv::settings
