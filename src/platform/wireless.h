#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qv::platform {

// The name (SSID) of the Wi-Fi network the computer is connected to, as the
// bytes the network announces: that of `interfaceName` when it is a connected
// wireless interface, otherwise that of the first connected one. Empty when
// none is connected, on any failure, or when `timeout` passes. Needs no
// privileges.
std::string connectedWirelessNetwork(std::string_view interfaceName, std::chrono::milliseconds timeout);

}  // namespace qv::platform
