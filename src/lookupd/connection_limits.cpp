/*
 * Admits or refuses each new connection against two caps, one per client address and one for all
 * addresses, under one mutex. Each admitted open() takes a slot that the matching close() gives
 * back. Each cap reports firstRefusal once, and then refused until a close frees room again.
 */
#include "lookupd/connection_limits.h"

namespace qv::lookupd {

ConnectionLimits::Admission ConnectionLimits::open(const std::string& address) {
    std::lock_guard lock(mutex_);
    if (open_ >= total_) {
        const bool first = !refusingAll_;
        refusingAll_ = true;
        return first ? Admission::firstRefusal : Admission::refused;
    }
    auto& count = counts_[address];
    if (count.connections >= perAddress_) {
        const bool first = !count.refusing;
        count.refusing = true;
        return first ? Admission::firstRefusal : Admission::refused;
    }
    ++count.connections;
    ++open_;
    return Admission::admitted;
}

void ConnectionLimits::close(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find(address);
    // Closing an address with nothing open is ignored, so a stray close cannot drive either count
    // below zero.
    if (it == counts_.end() || it->second.connections == 0) return;
    --open_;
    refusingAll_ = false;
    if (--it->second.connections == 0) {
        counts_.erase(it);
    } else {
        it->second.refusing = false;
    }
}

std::size_t ConnectionLimits::open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

}  // namespace qv::lookupd
