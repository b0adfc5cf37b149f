/*
 * Decodes nl80211 interface replies with libnl into WirelessInterface records and picks the SSID
 * to label a given interface with.
 */
#include "platform/linux/nl80211.h"

#include <linux/nl80211.h>
#include <netlink/genl/genl.h>

#include <array>

namespace qv::platform::nl80211 {

namespace {

// An SSID is at most 32 bytes; anything longer is malformed.
constexpr int kMaxSSID = 32;

const std::array<nla_policy, NL80211_ATTR_MAX + 1>& interfacePolicy() {
    // Built once on first use. The SSID limit makes genlmsg_parse reject an attribute longer than
    // 32 bytes, so decodeInterface returns nullopt for it.
    static const auto policy = [] {
        std::array<nla_policy, NL80211_ATTR_MAX + 1> p{};
        p[NL80211_ATTR_IFINDEX].type = NLA_U32;
        p[NL80211_ATTR_IFNAME].type = NLA_NUL_STRING;
        p[NL80211_ATTR_SSID].type = NLA_UNSPEC;
        p[NL80211_ATTR_SSID].maxlen = kMaxSSID;
        return p;
    }();
    return policy;
}

}  // namespace

std::optional<WirelessInterface> decodeInterface(const nlmsghdr* message) {
    // The libnl calls below take a non-const header.
    auto* header = const_cast<nlmsghdr*>(message);
    if (message->nlmsg_type == NLMSG_ERROR || message->nlmsg_type == NLMSG_DONE) return std::nullopt;
    if (!genlmsg_valid_hdr(header, 0)) return std::nullopt;
    const auto* generic = static_cast<const genlmsghdr*>(nlmsg_data(header));
    if (generic->cmd != NL80211_CMD_NEW_INTERFACE) return std::nullopt;

    std::array<nlattr*, NL80211_ATTR_MAX + 1> attrs{};
    if (genlmsg_parse(header, 0, attrs.data(), NL80211_ATTR_MAX, interfacePolicy().data()) != 0) {
        return std::nullopt;
    }
    // The index is the one required attribute; the name and SSID are optional.
    if (attrs[NL80211_ATTR_IFINDEX] == nullptr) return std::nullopt;

    WirelessInterface out;
    out.index = static_cast<int>(nla_get_u32(attrs[NL80211_ATTR_IFINDEX]));
    if (attrs[NL80211_ATTR_IFNAME] != nullptr) out.name = nla_get_string(attrs[NL80211_ATTR_IFNAME]);
    if (const auto* ssid = attrs[NL80211_ATTR_SSID]; ssid != nullptr && nla_len(ssid) > 0) {
        // Copied with its length, so SSID bytes that include NUL survive.
        out.ssid.emplace(static_cast<const char*>(nla_data(ssid)), static_cast<std::size_t>(nla_len(ssid)));
    }
    return out;
}

std::string chooseNetworkName(const std::vector<WirelessInterface>& interfaces, std::string_view interfaceName) {
    for (const auto& iface : interfaces) {
        // The first interface with that name and an SSID wins.
        if (iface.ssid && iface.name == interfaceName) return *iface.ssid;
    }
    return "";
}

}  // namespace qv::platform::nl80211
