#pragma once

#include <linux/netlink.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform::nl80211 {

// One wireless interface as the kernel's nl80211 family describes it.
struct WirelessInterface {
    int index = 0;
    std::string name;
    std::optional<std::string> ssid;  // raw bytes; set while connected
};

// Decodes one answer to an interface query (NL80211_CMD_NEW_INTERFACE);
// nullopt for anything else (errors, other commands, malformed attributes).
std::optional<WirelessInterface> decodeInterface(const nlmsghdr* message);

// The SSID of `preferred` when it is connected, else of the first connected
// interface, else empty.
std::string chooseNetworkName(const std::vector<WirelessInterface>& interfaces, std::string_view preferred);

}  // namespace qv::platform::nl80211
