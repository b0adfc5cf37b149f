#pragma once

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ipv4.h"
#include "platform/arp.h"

namespace qv::discover {

// The neighbour table as a witness of one scan: which of the scanned
// addresses answered ARP (with their MAC), which the kernel is still asking
// for and which it gave up on. Fed with the table's news while the sweep
// runs; no packet of its own. Thread-safe.
class ArpWitness {
public:
    // `hosts` ascending, as a subnet lists them.
    explicit ArpWitness(const std::vector<Ipv4>& hosts) : hosts_(hosts) {}

    // Takes one piece of news; quick, as the table's thread calls it.
    void report(Ipv4 address, platform::NeighbourNews news, const platform::HardwareAddress& mac);

    // Whether a second echo request to a silent host can tell more than the
    // table: not when it answered ARP, failed ARP, or is still being asked.
    bool worthAsking(Ipv4 host) const;

    // The hosts that answered ARP during the scan, with their MAC, ascending.
    std::vector<std::pair<Ipv4, platform::HardwareAddress>> answered() const;

private:
    struct Seen {
        platform::NeighbourNews news = platform::NeighbourNews::Unconfirmed;
        platform::HardwareAddress mac{};
    };

    const std::vector<Ipv4>& hosts_;
    mutable std::mutex lock_;
    std::unordered_map<std::uint32_t, Seen> seen_;
};

}  // namespace qv::discover
