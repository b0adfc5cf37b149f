#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ipv4.h"

namespace qv::discover {

// One record of an mDNS response, reduced to what a browse reads. Names are
// labels joined by "." without the root's trailing "."; a "." or "\" inside a
// label is escaped with "\", every other byte is kept as it came.
struct MDNSRecord {
    enum class Type { PTR, SRV, TXT, A };

    Type type = Type::PTR;
    std::string name;                  // the owner
    std::string target;                // PTR: the instance; SRV: the host
    Ipv4 address;                      // A only
    std::vector<std::string> strings;  // TXT only, in order
};

// A one-shot query (ID 0, no flags) with one PTR question of class IN for
// `name` ("_ipp._tcp.local"), without the unicast-response bit.
std::vector<std::uint8_t> mdnsQuery(std::string_view name);

// The PTR, SRV, TXT and A records of class IN (cache-flush bit ignored) in
// the answer and additional sections of a response, in packet order; nullopt
// for a query or a packet that does not parse.
std::optional<std::vector<MDNSRecord>> parseMDNSResponse(std::span<const std::uint8_t> packet);

}  // namespace qv::discover
