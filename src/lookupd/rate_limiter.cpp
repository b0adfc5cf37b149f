#include "lookupd/rate_limiter.h"

#include <algorithm>

namespace qv::lookupd {

RateLimiter::Decision RateLimiter::take(const std::string& key, Clock::time_point now) {
    if (rate_ <= 0) return Decision::allowed;
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= sweepAt_) forgetFullBuckets(now);
    auto [it, added] = buckets_.try_emplace(key, Bucket{burst_, now});
    auto& bucket = it->second;
    if (!added && now > bucket.updated) {
        const std::chrono::duration<double> elapsed = now - bucket.updated;
        bucket.tokens = std::min(burst_, bucket.tokens + elapsed.count() * rate_);
        bucket.updated = now;
    }
    if (bucket.tokens < 1) {
        const bool first = !bucket.refusing;
        bucket.refusing = true;
        return first ? Decision::firstRefusal : Decision::refused;
    }
    bucket.tokens -= 1;
    bucket.refusing = false;
    return Decision::allowed;
}

void RateLimiter::forgetFullBuckets(Clock::time_point now) {
    // A full bucket behaves exactly like a missing one.
    std::erase_if(buckets_, [&](const auto& entry) {
        const std::chrono::duration<double> elapsed = now - entry.second.updated;
        return entry.second.tokens + elapsed.count() * rate_ >= burst_;
    });
    // Sweep again only after as many new keys as remain, so a sweep costs
    // amortised constant time per request.
    sweepAt_ = std::max<std::size_t>(4096, buckets_.size() * 2);
}

std::size_t RateLimiter::buckets() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

}  // namespace qv::lookupd
