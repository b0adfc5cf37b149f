#pragma once

#include <string>

namespace qv::discover {

// One answering mDNS service instance.
struct MDNSHint {
    std::string IP;           // its IPv4 address, dotted
    std::string ServiceType;  // the queried type, e.g. "_ipp._tcp"
    std::string Name;         // full instance name without a trailing "."
    std::string Info;         // TXT strings joined with "|", in the order received
};

// One SSDP answer.
struct SSDPHint {
    std::string IP;  // the sender
    std::string Server;
    std::string Location;
    std::string SearchTarget;  // the "ST" header
    std::string USN;
};

}  // namespace qv::discover
