#include "lookupd/rate_limiter.h"

#include <algorithm>

namespace qv::lookupd {

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
    if (rate_ <= 0) return true;
    std::lock_guard lock(mutex_);
    auto [it, added] = buckets_.try_emplace(key, Bucket{rate_, now});
    auto& bucket = it->second;
    if (!added && now > bucket.updated) {
        const std::chrono::duration<double> elapsed = now - bucket.updated;
        bucket.tokens = std::min(rate_, bucket.tokens + elapsed.count() * rate_);
        bucket.updated = now;
    }
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

}  // namespace qv::lookupd
