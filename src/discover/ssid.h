#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"

namespace qv::discover {

inline constexpr auto ssidTimeout = std::chrono::seconds(2);

// The name of the Wi-Fi network the computer is connected to, or empty
// (no wireless link, a failing command, or more than 2 s).
std::string DetectSSID(std::string_view interfaceName);

// Runs the system's wireless status command under `ctx` and parses it.
std::string detectSSIDWithCommand(const Context& ctx, std::string_view interfaceName);

// The value of the first "SSID : value" line (name exactly "SSID" after
// trimming, split at the first colon, value trimmed); empty when none.
std::string parseWindowsSSID(std::string_view output);

// Cuts at every line feed; a last piece without one is a line too; carriage
// returns stay; empty lines count.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace qv::discover
