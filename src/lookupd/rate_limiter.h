#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qv::lookupd {

// A token bucket per key: up to `burst` requests at once (by default one
// second's worth), refilled continuously at `perSecond`. Thread-safe. A rate
// of 0 means no limit. Buckets that have filled up again are forgotten once
// there are many, so keys from outside (client addresses) cannot grow it
// without bound.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(double perSecond, double burst = 0) : rate_(perSecond), burst_(burst > 0 ? burst : perSecond) {}

    enum class Decision {
        allowed,
        refused,       // the bucket is empty, and was already on the last request
        firstRefusal,  // the bucket has just run empty: worth a log line
    };
    // Takes one token from `key`'s bucket.
    Decision take(const std::string& key, Clock::time_point now = Clock::now());
    // take() == allowed.
    bool allow(const std::string& key, Clock::time_point now = Clock::now()) {
        return take(key, now) == Decision::allowed;
    }

    std::size_t buckets() const;

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
        bool refusing = false;
    };
    void forgetFullBuckets(Clock::time_point now);

    const double rate_;
    const double burst_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::size_t sweepAt_ = 4096;
};

}  // namespace qv::lookupd
