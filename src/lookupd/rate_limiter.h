#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qv::lookupd {

// A token bucket per key: up to `perSecond` requests in any one-second burst,
// refilled continuously at that rate. Thread-safe. 0 means no limit.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(double perSecond) : rate_(perSecond) {}

    // Takes one token from `key`'s bucket; false when it is empty.
    bool allow(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };

    const double rate_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;  // one per accepted key, so bounded
};

}  // namespace qv::lookupd
