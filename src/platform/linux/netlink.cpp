#include "platform/linux/netlink.h"

#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

namespace qv::platform::netlink {

namespace {

Neighbour classify(const ndmsg& entry, bool hasAddress, const HardwareAddress& hw) {
    constexpr auto kUsable = NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT | NUD_NOARP;
    if ((entry.ndm_state & kUsable) && hasAddress) return {NeighbourState::Resolved, hw};
    if (entry.ndm_state & NUD_FAILED) return {NeighbourState::Failed, {}};
    if (entry.ndm_state & NUD_INCOMPLETE) return {NeighbourState::Resolving, {}};
    return {NeighbourState::Resolving, {}};
}

// NLMSG_OK without its comparison of the unsigned message length with the
// signed remaining length, which clang warns about.
bool messageFits(const nlmsghdr* msg, int length) {
    return length >= static_cast<int>(sizeof(nlmsghdr)) && msg->nlmsg_len >= sizeof(nlmsghdr) &&
           msg->nlmsg_len <= static_cast<unsigned>(length);
}

// The news in one message about `address`, if it is about it.
std::optional<Neighbour> parseMessage(const nlmsghdr* msg, Ipv4 address) {
    if (msg->nlmsg_type == NLMSG_ERROR) {
        const auto* err = static_cast<const nlmsgerr*>(NLMSG_DATA(msg));
        // Our request is the only one that can fail on this socket: no entry.
        if (err->error != 0) return Neighbour{NeighbourState::Absent, {}};
        return std::nullopt;
    }
    if (msg->nlmsg_type != RTM_NEWNEIGH && msg->nlmsg_type != RTM_DELNEIGH) return std::nullopt;
    const auto* entry = static_cast<const ndmsg*>(NLMSG_DATA(msg));
    if (entry->ndm_family != AF_INET) return std::nullopt;

    bool matches = false;
    bool hasAddress = false;
    HardwareAddress hw{};
    int length = static_cast<int>(RTM_PAYLOAD(msg));
    for (auto* attr = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(entry) + NLMSG_ALIGN(sizeof(ndmsg)));
         RTA_OK(attr, length); attr = RTA_NEXT(attr, length)) {
        if (attr->rta_type == NDA_DST && RTA_PAYLOAD(attr) == 4) {
            std::array<std::uint8_t, 4> dst;
            std::memcpy(dst.data(), RTA_DATA(attr), 4);
            matches = Ipv4::fromBytes(dst) == address;
        } else if (attr->rta_type == NDA_LLADDR && RTA_PAYLOAD(attr) == 6) {
            std::memcpy(hw.data(), RTA_DATA(attr), 6);
            hasAddress = true;
        }
    }
    if (!matches) return std::nullopt;
    if (msg->nlmsg_type == RTM_DELNEIGH) return Neighbour{NeighbourState::Failed, {}};
    return classify(*entry, hasAddress, hw);
}

}  // namespace

UniqueFd openNeighbourWatch() {
    UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (!fd) return fd;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_NEIGH;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) fd.reset();
    return fd;
}

bool requestNeighbour(int watch, Ipv4 address, int interfaceIndex) {
    struct {
        nlmsghdr header;
        ndmsg entry;
        alignas(RTA_ALIGNTO) char attributes[RTA_SPACE(4)];
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg)) + RTA_SPACE(4);
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.entry.ndm_family = AF_INET;
    request.entry.ndm_ifindex = interfaceIndex;
    auto* attr = reinterpret_cast<rtattr*>(request.attributes);
    attr->rta_type = NDA_DST;
    attr->rta_len = RTA_LENGTH(4);
    const auto bytes = address.bytes();
    std::memcpy(RTA_DATA(attr), bytes.data(), 4);

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(watch, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                    sizeof kernel) >= 0;
}

std::optional<Neighbour> readNeighbourNews(int watch, Ipv4 address) {
    std::optional<Neighbour> latest;
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        const auto received = ::recv(watch, buffer, sizeof buffer, 0);
        // ENOBUFS means events were dropped: the caller's next request catches up.
        if (received <= 0) return latest;
        int length = static_cast<int>(received);
        for (auto* msg = reinterpret_cast<const nlmsghdr*>(buffer); messageFits(msg, length);
             msg = NLMSG_NEXT(msg, length)) {
            if (auto news = parseMessage(msg, address)) latest = news;
        }
    }
}

}  // namespace qv::platform::netlink
