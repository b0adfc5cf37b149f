#pragma once

#include <cstddef>
#include <cstdint>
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

// Limits that no real responder reaches, so that a flood costs a browse
// bounded time and memory.
inline constexpr std::size_t kMDNSRecordsPerResponse = 256;  // read of one response
inline constexpr std::size_t kMDNSRecordsPerSender = 512;    // kept of one sender
inline constexpr std::size_t kMDNSRecordsKept = 8192;        // kept in all
inline constexpr std::size_t kMDNSTXTBytes = 2048;           // of one TXT record's strings

// Turns the responses of one browse into hints. A PTR record of a browsed
// type names an instance; the instance's SRV record names its host, whose A
// record gives the address, and its TXT record the strings. Records may come
// in any order and spread over several responses; names match without regard
// to ASCII case. Records join only records of the same sender, and an A
// record counts only for the sender's own address: no device can give
// another one a hint. Each record is looked at once, so the cost grows with
// the records kept, which the limits above bound. Not thread-safe.
class MDNSCollector {
public:
    // `serviceTypes` such as "_ipp._tcp", browsed in the domain "local".
    explicit MDNSCollector(std::span<const std::string_view> serviceTypes);

    // Takes the records of one response from `sender`. An instance becomes a
    // hint once its IPv4 address and TXT strings are both known; each
    // instance of a type gives one hint at most. The first record of a name
    // holds; later ones do not move a hint.
    void add(std::span<const MDNSRecord> records, Ipv4 sender);

    // The hints in the order they became complete, then those instances that
    // have an IPv4 address but never got TXT strings, with an empty Info.
    // Instances without an IPv4 address give none.
    std::vector<MDNSHint> finish() &&;

private:
    struct Instance {
        std::size_t type;
        std::string name;  // as it came
        std::string key;   // of its sender and lower-case name
        bool done = false;
    };

    bool keep(Ipv4 sender);
    void touchNamed(const std::string& key, std::vector<std::size_t>& touched) const;
    void complete(Instance& instance);
    const Ipv4* ipv4Of(const Instance& instance) const;

    std::vector<std::string> types_;     // as given
    std::vector<std::string> typeKeys_;  // lower-case "<type>.local"
    std::vector<Instance> instances_;
    std::set<std::pair<std::size_t, std::string>> seen_;            // type and instance key
    std::map<std::string, std::vector<std::size_t>> instancesNamed_;  // instance key → instances
    std::map<std::string, std::string> hostOf_;                     // instance key → host key
    std::map<std::string, std::vector<std::string>> namesOnHost_;   // host key → instance keys
    std::map<std::string, std::vector<std::string>> stringsOf_;     // instance key → TXT strings
    std::map<std::string, Ipv4> addressOf_;                         // host key → the sender's address
    std::map<std::uint32_t, std::size_t> keptBySender_;
    std::size_t kept_ = 0;
    std::vector<MDNSHint> hints_;
};

}  // namespace qv::discover
