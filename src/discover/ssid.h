#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>


namespace qv::discover {

inline constexpr auto ssidTimeout = std::chrono::seconds(2);

// The name of the Wi-Fi network that `interfaceName` is connected to, without
// surrounding white space; empty when it is no connected wireless interface
// (a scan over Ethernet is not labelled with another interface's Wi-Fi), on
// any failure, or after 2 s.
std::string DetectSSID(std::string_view interfaceName);

// The value of the first "SSID : value" line of the Windows wireless status
// command (name exactly "SSID" after trimming, split at the first colon,
// value trimmed); empty when none.
std::string parseWindowsSSID(std::string_view output);

// Cuts at every line feed; a last piece without one is a line too; carriage
// returns stay; empty lines count.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace qv::discover
