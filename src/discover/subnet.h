#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/ipv4.h"
#include "discover/device.h"
#include "platform/interfaces.h"

namespace qv::discover {

// The subnet a scan works on: an interface, this computer's address and MAC
// on it, and the interface address with its prefix as the system reports it.
struct LocalSubnet {
    std::string Interface;
    Ipv4 LocalIP;
    std::vector<std::uint8_t> LocalMAC;  // may be empty
    platform::InterfaceAddress CIDR;     // address part is LocalIP, not the network

    // "192.168.1.23/24"
    std::string cidrText() const;
    // Host addresses to sweep: /16 to /31 only, else none.
    std::vector<Ipv4> Hosts() const;
};

// The subnet behind the outbound route.
std::expected<LocalSubnet, Error> DetectLocalSubnet();
// Every IPv4 subnet of the interfaces that are up and not loopback.
std::expected<std::vector<LocalSubnet>, Error> DetectAllLocalSubnets();

// The decisions of the two above, apart from the system calls.
std::expected<LocalSubnet, Error> localSubnetFor(
    const std::expected<Ipv4, Error>& outbound,
    const std::expected<std::vector<platform::NetworkInterface>, Error>& interfaces);
std::expected<std::vector<LocalSubnet>, Error> candidateSubnets(
    const std::expected<std::vector<platform::NetworkInterface>, Error>& interfaces);

// The subnet to scan for a range given by hand: the range seen from the first
// of `candidates` whose interface subnet holds all of it, with that
// interface, address and MAC ("This device" only when the range holds this
// computer's address). An error when no interface's subnet holds it: such a
// range would be swept through a router, and no MAC of it could be read.
std::expected<LocalSubnet, Error> subnetOnLink(const platform::InterfaceAddress& range,
                                               const std::vector<LocalSubnet>& candidates);

// Whether a subnet to scan lies on its interface: one of `candidates` has the
// same interface name and a subnet that holds all of `subnet`'s range.
std::expected<void, Error> checkOnLink(const LocalSubnet& subnet, const std::vector<LocalSubnet>& candidates);
// checkOnLink against this computer's interfaces as they are now.
std::expected<void, Error> checkOnLocalLink(const LocalSubnet& subnet);

// The scanning computer's own entry, "This device", when it has a usable MAC.
std::optional<Device> deviceForLocalSubnet(const LocalSubnet& subnet);

// Lowers A-F and pads one-character groups between ":" or "-" with a "0";
// no validation beyond that.
std::string normalizeMAC(std::string_view text);

}  // namespace qv::discover
