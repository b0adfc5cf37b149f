/*
 * Pins a socket to one named interface. It first tries the device binding through SO_BINDTODEVICE.
 * Failing that, it walks the interface's IPv4 addresses and keeps one only when sourceAddressFor,
 * asked about the first host of that address's own subnet, names that very address.
 */
#include "platform/linux/interface_binding.h"

#include <sys/socket.h>

#include <string>

#include "platform/interfaces.h"
#include "platform/route.h"

namespace qv::platform {

std::optional<Ipv4> bindToInterface(int fd, std::string_view interfaceName) {
    const std::string name(interfaceName);
    if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.c_str(), static_cast<socklen_t>(name.size())) == 0) {
        // A zero address lets the caller bind to any address, since the device binding already
        // fixes the interface.
        return Ipv4{0};
    }
    const auto interfaces = listInterfaces();
    if (!interfaces) return std::nullopt;
    for (const auto& iface : *interfaces) {
        if (iface.name != name) continue;
        for (const auto& address : iface.ipv4Addresses) {
            const auto hosts = hostAddresses(address.address, address.prefixLength);
            if (hosts.empty()) continue;
            const auto source = sourceAddressFor(hosts.front(), 9);
            if (source && *source == address.address) return address.address;
        }
    }
    return std::nullopt;
}

}  // namespace qv::platform
