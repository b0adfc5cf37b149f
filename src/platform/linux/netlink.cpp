/*
 * Talks route netlink for the neighbour table. It opens a non-blocking socket subscribed to
 * neighbour events and sends a dump request for IPv4 entries on it. It then turns each received
 * buffer into NeighbourMessage values and reports whether a dump ended there. Kernel states are
 * folded into NeighbourState, and the cache ages are turned into milliseconds.
 */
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

// The kernel reports ages in USER_HZ ticks, 100 per second on Linux.
constexpr std::chrono::milliseconds kTick{10};

NeighbourState classify(std::uint16_t state, bool hasAddress) {
    constexpr auto kUsable = NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT | NUD_NOARP;
    // A usable state counts as resolved only with a link-layer address; NOARP without one, for
    // example, falls through to Idle.
    if ((state & kUsable) && hasAddress) return NeighbourState::Resolved;
    if (state & NUD_FAILED) return NeighbourState::Failed;
    if (state & NUD_INCOMPLETE) return NeighbourState::Resolving;
    return NeighbourState::Idle;
}

std::optional<NeighbourMessage> parseNeighbour(const nlmsghdr* msg) {
    const auto* entry = static_cast<const ndmsg*>(NLMSG_DATA(msg));
    // The ndmsg fields are read only after the length check has passed, thanks to the
    // short-circuit.
    if (msg->nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg)) || entry->ndm_family != AF_INET) return std::nullopt;

    NeighbourMessage out;
    out.interfaceIndex = entry->ndm_ifindex;
    bool hasDestination = false;
    bool hasAddress = false;
    int length = static_cast<int>(RTM_PAYLOAD(msg));
    for (auto* attr = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(entry) + NLMSG_ALIGN(sizeof(ndmsg)));
         RTA_OK(attr, length); attr = RTA_NEXT(attr, length)) {
        // Only 4-byte destinations and 6-byte link addresses are taken; other sizes are skipped as
        // if absent.
        if (attr->rta_type == NDA_DST && RTA_PAYLOAD(attr) == 4) {
            std::array<std::uint8_t, 4> dst;
            std::memcpy(dst.data(), RTA_DATA(attr), 4);
            out.address = Ipv4::fromBytes(dst);
            hasDestination = true;
        } else if (attr->rta_type == NDA_LLADDR && RTA_PAYLOAD(attr) == 6) {
            std::memcpy(out.hardwareAddress.data(), RTA_DATA(attr), 6);
            hasAddress = true;
        } else if (attr->rta_type == NDA_CACHEINFO && RTA_PAYLOAD(attr) >= sizeof(nda_cacheinfo)) {
            nda_cacheinfo info;
            std::memcpy(&info, RTA_DATA(attr), sizeof info);
            // Ages come in ticks: an ndm_updated of 250 becomes 2500 ms.
            out.sinceUpdate = kTick * info.ndm_updated;
            out.sinceConfirmed = kTick * info.ndm_confirmed;
        }
    }
    if (!hasDestination) return std::nullopt;
    // NLM_F_MULTI marks the parts of a multi-part dump answer; single change events lack it.
    out.fromDump = (msg->nlmsg_flags & NLM_F_MULTI) != 0;
    out.state = msg->nlmsg_type == RTM_DELNEIGH ? NeighbourState::Absent : classify(entry->ndm_state, hasAddress);
    out.permanent = (entry->ndm_state & (NUD_PERMANENT | NUD_NOARP)) != 0;
    out.reachable = (entry->ndm_state & NUD_REACHABLE) != 0;
    if (entry->ndm_state & NUD_DELAY) out.staleCheck = StaleCheck::Delaying;
    // Checked after DELAY, so PROBE wins if both bits are set.
    if (entry->ndm_state & NUD_PROBE) out.staleCheck = StaleCheck::Probing;
    return out;
}

}  // namespace

UniqueFd openNeighbourWatch() {
    UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (!fd) return fd;
    // A sweep changes many entries at once; room for them makes lost events rare.
    const int buffer = 1 << 20;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_NEIGH;
    // A failed bind hands back an empty fd, like a failed socket call.
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) fd.reset();
    return fd;
}

bool requestNeighbourDump(int watch) {
    struct {
        nlmsghdr header;
        ndmsg entry;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.entry.ndm_family = AF_INET;

    // A zeroed sockaddr_nl, with port 0, addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(watch, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                    sizeof kernel) >= 0;
}

namespace {

// NLMSG_OK without its comparison of the unsigned message length with the
// signed remaining length, which clang warns about.
bool messageFits(const nlmsghdr* msg, int length) {
    // Requires the header to fit in what is left, and the message's own length to be at least one
    // header and no more than what is left.
    return length >= static_cast<int>(sizeof(nlmsghdr)) && msg->nlmsg_len >= sizeof(nlmsghdr) &&
           msg->nlmsg_len <= static_cast<unsigned>(length);
}

}  // namespace

Batch parseNeighbourMessages(std::span<const std::uint8_t> bytes,
                             const std::function<void(const NeighbourMessage&)>& on) {
    Batch batch;
    int length = static_cast<int>(bytes.size());
    for (auto* msg = reinterpret_cast<const nlmsghdr*>(bytes.data()); messageFits(msg, length);
         msg = NLMSG_NEXT(msg, length)) {
        // Ending on an error too keeps a waiter from waiting for a dump that will not come.
        if (msg->nlmsg_type == NLMSG_DONE || msg->nlmsg_type == NLMSG_ERROR) {
            // A dump ends with DONE; a refused one with an error.
            batch.dumpDone = true;
        } else if (msg->nlmsg_type == RTM_NEWNEIGH || msg->nlmsg_type == RTM_DELNEIGH) {
            if (auto neighbour = parseNeighbour(msg)) on(*neighbour);
        }
    }
    return batch;
}

}  // namespace qv::platform::netlink
