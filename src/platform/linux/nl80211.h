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

// The SSID of `interfaceName` when it is a connected wireless interface, else
// empty: another interface's network does not label a scan of this one.
std::string chooseNetworkName(const std::vector<WirelessInterface>& interfaces, std::string_view interfaceName);

}  // namespace qv::platform::nl80211
