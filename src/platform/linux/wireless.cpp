/*
 * Asks the kernel's nl80211 generic-netlink family to dump every interface and picks the connected
 * network name for one of them. One deadline, derived from the timeout, bounds each receive
 * through SO_RCVTIMEO, which is set again before every read so that the remaining time shrinks.
 * The valid-message callback gathers decoded interfaces into a Collected, and the finish callback
 * ends the read loop.
 */
#include "platform/wireless.h"

#include <linux/nl80211.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <sys/socket.h>

#include <memory>
#include <vector>

#include "platform/linux/nl80211.h"

namespace qv::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct SocketFree {
    void operator()(nl_sock* sock) const { nl_socket_free(sock); }
};
struct MessageFree {
    void operator()(nl_msg* msg) const { nlmsg_free(msg); }
};

struct Collected {
    std::vector<nl80211::WirelessInterface> interfaces;
    bool finished = false;
};

// Messages that do not decode are skipped; NL_OK keeps the dump going.
int onValid(nl_msg* msg, void* arg) {
    if (auto iface = nl80211::decodeInterface(nlmsg_hdr(msg))) {
        static_cast<Collected*>(arg)->interfaces.push_back(std::move(*iface));
    }
    return NL_OK;
}

int onFinish(nl_msg*, void* arg) {
    static_cast<Collected*>(arg)->finished = true;
    // NL_STOP ends the current nl_recvmsgs_default call once the dump's end arrives.
    return NL_STOP;
}

// Every receive waits at most until `deadline`.
bool limitReceives(nl_sock* sock, Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // Splits the remaining microseconds, e.g. 1500250 into 1 s and 500250 µs; a zero timeval would
    // mean no timeout, which the left <= 0 check rules out.
    timeval tv{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
    return ::setsockopt(nl_socket_get_fd(sock), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

}  // namespace

std::string connectedWirelessNetwork(std::string_view interfaceName, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::unique_ptr<nl_sock, SocketFree> sock(nl_socket_alloc());
    if (!sock || genl_connect(sock.get()) != 0 || !limitReceives(sock.get(), deadline)) return "";
    // No nl80211 family: no wireless drivers at all.
    const int family = genl_ctrl_resolve(sock.get(), "nl80211");
    if (family < 0) return "";

    std::unique_ptr<nl_msg, MessageFree> request(nlmsg_alloc());
    if (!request || genlmsg_put(request.get(), NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, NLM_F_DUMP,
                                NL80211_CMD_GET_INTERFACE, 0) == nullptr) {
        return "";
    }
    Collected collected;
    nl_socket_modify_cb(sock.get(), NL_CB_VALID, NL_CB_CUSTOM, onValid, &collected);
    nl_socket_modify_cb(sock.get(), NL_CB_FINISH, NL_CB_CUSTOM, onFinish, &collected);
    if (nl_send_auto(sock.get(), request.get()) < 0) return "";
    // A dump can span several receives, so reading repeats until the finish callback fires, or a
    // receive fails or times out.
    while (!collected.finished) {
        if (!limitReceives(sock.get(), deadline) || nl_recvmsgs_default(sock.get()) < 0) return "";
    }
    return nl80211::chooseNetworkName(collected.interfaces, interfaceName);
}

}  // namespace qv::platform
