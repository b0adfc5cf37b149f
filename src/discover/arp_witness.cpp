/*
 * Keeps, for each scanned address, the latest neighbour-table news and MAC in one map under one
 * mutex. An ARP answer, once recorded, is never overwritten. The scan calls worthAsking before
 * re-probing a silent host, and calls answered at the end to get the ARP answerers sorted by
 * address value.
 */
#include "discover/arp_witness.h"

#include <algorithm>

namespace qv::discover {

using platform::NeighbourNews;

void ArpWitness::report(Ipv4 address, NeighbourNews news, const platform::HardwareAddress& mac) {
    // The range check runs before the lock and needs hosts_ in ascending order. News for an
    // address outside the scan is dropped.
    if (!std::ranges::binary_search(hosts_, address)) return;
    std::lock_guard guard(lock_);
    auto& seen = seen_[address.value];
    // An answer during the scan stands, whatever the kernel does with the
    // entry afterwards.
    if (seen.news == NeighbourNews::Answered) return;
    seen = {news, mac};
}

bool ArpWitness::worthAsking(Ipv4 host) const {
    std::lock_guard guard(lock_);
    const auto it = seen_.find(host.value);
    return it == seen_.end() || it->second.news == NeighbourNews::Unconfirmed;
}

std::vector<std::pair<Ipv4, platform::HardwareAddress>> ArpWitness::answered() const {
    std::vector<std::pair<Ipv4, platform::HardwareAddress>> out;
    {
        std::lock_guard guard(lock_);
        for (const auto& [address, seen] : seen_) {
            if (seen.news == NeighbourNews::Answered) out.emplace_back(Ipv4{address}, seen.mac);
        }
    }
    // The map has no order, so the results are sorted by the address's numeric value after the
    // lock is released.
    std::ranges::sort(out, {}, [](const auto& entry) { return entry.first.value; });
    return out;
}

}  // namespace qv::discover
