#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qv::platform {

// The name (SSID) of the Wi-Fi network that `interfaceName` is connected to,
// as the bytes the network announces. Empty when it is not a connected
// wireless interface (another interface's network is not its name), on any
// failure, or when `timeout` passes. Needs no privileges.
std::string connectedWirelessNetwork(std::string_view interfaceName, std::chrono::milliseconds timeout);

}  // namespace qv::platform
