/*
 * Watches route netlink for link and IPv4 address changes and calls a callback on a thread of its
 * own. open builds a non-blocking socket and an eventfd, and the constructor starts the thread.
 * The thread polls both, drains every waiting message and reports each drained burst as one call.
 * The destructor writes the eventfd, which ends the loop, then joins, so the callback does not run
 * once destruction has finished.
 */
#include "platform/interface_watch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "platform/linux/fd.h"

namespace qv::platform {
namespace {

// Listens to route netlink's link and IPv4 address groups until woken.
class NetlinkInterfaceWatch final : public InterfaceWatch {
public:
    NetlinkInterfaceWatch(UniqueFd socket, UniqueFd wake, std::function<void()> changed)
        : socket_(std::move(socket)), wake_(std::move(wake)), changed_(std::move(changed)),
          thread_([this] { follow(); }) {}

    ~NetlinkInterfaceWatch() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(wake_.get(), &one, sizeof one);
        thread_.join();
    }

private:
    void follow() {
        std::array<std::uint8_t, 16384> buffer{};
        while (true) {
            std::array<pollfd, 2> fds{{{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // A write to the eventfd ends the thread even when netlink news is also waiting; that
            // news is dropped.
            if (fds[1].revents != 0) return;
            bool news = false;
            // Everything waiting is one change for the caller. A lost burst
            // (ENOBUFS) is a change as well: the caller reads the whole list.
            while (true) {
                const ssize_t got = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
                if (got > 0 || (got < 0 && errno == ENOBUFS)) {
                    news = true;
                    continue;
                }
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
                if (news) changed_();
                return;  // the socket failed for good
            }
            if (news) changed_();
        }
    }

    UniqueFd socket_, wake_;
    std::function<void()> changed_;
    // Declared last, so the socket, eventfd and callback are in place before the thread starts
    // running follow.
    std::thread thread_;
};

}  // namespace

std::unique_ptr<InterfaceWatch> InterfaceWatch::open(std::function<void()> changed) {
    // Non-blocking, so the drain loop ends on EAGAIN instead of hanging in recv.
    UniqueFd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!socket || !wake) return nullptr;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return nullptr;
    return std::make_unique<NetlinkInterfaceWatch>(std::move(socket), std::move(wake), std::move(changed));
}

}  // namespace qv::platform
