/*
 * Resolves an IPv4 address to a hardware address by sending ARP requests itself on a packet socket
 * bound to one interface. Requests are broadcast at the offsets in kSchedule. Between them the
 * socket is polled in short slices, so an ended context stops the wait, and each packet received
 * is checked to be a reply from the target. The result tells apart an answer, silence after at
 * least one sent request, every send refused, and no usable packet socket.
 */
#include <linux/if_arp.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "platform/linux/arp_methods.h"
#include "platform/linux/fd.h"

namespace qv::platform {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Requests go out at these offsets; the last entry is when we give up.
constexpr std::array kSchedule{0ms, 250ms, 600ms, 1000ms};
// How often a wait looks whether the scan has ended.
constexpr std::chrono::milliseconds kStopCheck = 50ms;

// The wire layout of an ARP packet for Ethernet and IPv4, packed so it is sent and received as raw
// bytes. Multi-byte fields hold network byte order.
struct [[gnu::packed]] ArpPacket {
    std::uint16_t hardwareType;
    std::uint16_t protocolType;
    std::uint8_t hardwareLength;
    std::uint8_t protocolLength;
    std::uint16_t operation;
    HardwareAddress senderHardware;
    std::array<std::uint8_t, 4> senderProtocol;
    HardwareAddress targetHardware;
    std::array<std::uint8_t, 4> targetProtocol;
};
// No padding may creep in: 8 header bytes plus 6+4+6+4 address bytes make 28.
static_assert(sizeof(ArpPacket) == 28);

// Sends one request, with the target hardware address left zero because it is the unknown. True
// only when all 28 bytes were accepted.
bool sendRequest(int fd, Ipv4 target, const ArpLink& link) {
    ArpPacket request{};
    request.hardwareType = htons(ARPHRD_ETHER);
    request.protocolType = htons(ETH_P_IP);
    request.hardwareLength = 6;
    request.protocolLength = 4;
    request.operation = htons(ARPOP_REQUEST);
    request.senderHardware = link.hardwareAddress;
    request.senderProtocol = link.address.bytes();
    request.targetProtocol = target.bytes();

    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = link.interfaceIndex;
    to.sll_halen = 6;
    // The all-ones broadcast address, so every device on the link sees the request.
    std::memset(to.sll_addr, 0xff, 6);
    return ::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(sizeof request);
}

// The sender's hardware address when `packet` is `target` answering.
std::optional<HardwareAddress> answerFrom(const ArpPacket& packet, Ipv4 target) {
    // Only replies about IPv4 count, and only from the target, since the socket also sees replies
    // meant for other hosts.
    if (ntohs(packet.operation) != ARPOP_REPLY || ntohs(packet.protocolType) != ETH_P_IP) return std::nullopt;
    if (Ipv4::fromBytes(packet.senderProtocol) != target) return std::nullopt;
    return packet.senderHardware;
}

}  // namespace

ArpRequestResult resolveWithArpRequests(const Context& ctx, Ipv4 address, const ArpLink& link) {
    // A SOCK_DGRAM packet socket gets the ARP payload without its Ethernet header. Failing to open
    // it gives Unavailable, which callers take as "stop trying packet sockets".
    UniqueFd fd(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP)));
    if (!fd) return {ArpRequestOutcome::Unavailable, {}};
    sockaddr_ll local{};
    local.sll_family = AF_PACKET;
    local.sll_protocol = htons(ETH_P_ARP);
    local.sll_ifindex = link.interfaceIndex;
    // Bound to the interface, so only ARP traffic of that link is received.
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        return {ArpRequestOutcome::Unavailable, {}};
    }

    // A request the system refuses (a full queue) is not silence: the next
    // try sends it again, and if none left, the network was not asked.
    bool anySent = false;
    const auto start = Clock::now();
    // With four offsets, three requests leave, at 0, 250 and 600 ms, and the wait ends at 1000 ms.
    for (std::size_t attempt = 0; attempt + 1 < kSchedule.size() && !ctx.done(); ++attempt) {
        anySent = sendRequest(fd.get(), address, link) || anySent;
        const auto nextAt = start + kSchedule[attempt + 1];
        for (auto now = Clock::now(); now < nextAt && !ctx.done(); now = Clock::now()) {
            // For example, 180 ms before the next send, poll waits at most 50 ms, so an ended
            // context is noticed within 50 ms.
            const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(nextAt - now, kStopCheck)).count();
            pollfd pfd{fd.get(), POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(waitMs)) <= 0) continue;
            ArpPacket packet{};
            if (::recv(fd.get(), &packet, sizeof packet, 0) < static_cast<ssize_t>(sizeof packet)) continue;
            if (auto hw = answerFrom(packet, address)) return {ArpRequestOutcome::Answered, *hw};
        }
    }
    // anySent stays false only when every sendto was refused.
    return {anySent ? ArpRequestOutcome::Unanswered : ArpRequestOutcome::NotSent, {}};
}

}  // namespace qv::platform
