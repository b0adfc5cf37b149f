#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ipv4.h"
#include "discover/hints.h"
#include "discover/mdns_message.h"

namespace qv::discover {

// Turns the responses of one browse into hints. A PTR record of a browsed
// type names an instance; the instance's SRV record names its host, whose A
// record gives the address, and its TXT record the strings. Records may come
// in any order and spread over several responses; names match without regard
// to ASCII case. Not thread-safe.
class MDNSCollector {
public:
    // `serviceTypes` such as "_ipp._tcp", browsed in the domain "local".
    explicit MDNSCollector(std::span<const std::string_view> serviceTypes);

    // Takes the records of one response. An instance becomes a hint once its
    // IPv4 address and TXT strings are both known; each instance of a type
    // gives one hint at most.
    void add(std::span<const MDNSRecord> records);

    // The hints in the order they became complete, then those instances that
    // have an IPv4 address but never got TXT strings, with an empty Info.
    // Instances without an IPv4 address give none.
    std::vector<MDNSHint> finish() &&;

private:
    struct Instance {
        std::size_t type;
        std::string name;
    };

    const Ipv4* ipv4Of(const Instance& instance) const;

    std::vector<std::string> types_;     // as given
    std::vector<std::string> typeKeys_;  // lower-case "<type>.local"
    std::set<std::pair<std::size_t, std::string>> seen_;
    std::vector<Instance> pending_;
    std::map<std::string, std::string> hostOf_;  // keys and values lower-case
    std::map<std::string, std::vector<std::string>> stringsOf_;
    std::map<std::string, Ipv4> addressOf_;
    std::vector<MDNSHint> hints_;
};

}  // namespace qv::discover
