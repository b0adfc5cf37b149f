#pragma once

#include <string>

#include "history/history.h"

namespace qv::presence {

// What tells one network from another across scans.
struct NetworkIdentity {
    std::string Subnet;      // network address and prefix, "192.168.1.0/24"
    std::string GatewayMAC;  // macKey form; empty when unknown
    std::string WifiName;    // empty when unknown or wired

    bool operator==(const NetworkIdentity&) const = default;
};

// The identity of a saved scan. The entry's subnet carries this computer's
// own address ("192.168.1.23/24"), which DHCP may change between scans, so it
// is reduced to the network's address; text that is not CIDR stays as it is.
NetworkIdentity identityOf(const history::Entry& entry);

// Same subnet, and where both sides know the gateway's MAC they agree; where
// either does not, and both know the Wi-Fi name, those agree.
bool sameNetwork(const NetworkIdentity& a, const NetworkIdentity& b);

}  // namespace qv::presence
