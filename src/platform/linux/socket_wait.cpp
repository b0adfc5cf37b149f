#include "platform/socket_wait.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/linux/fd.h"

namespace qv::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds to `deadline`, rounded up so that a wait never ends
// early, and capped to what poll() takes.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

class LinuxSocketWaiter final : public SocketWaiter {
public:
    explicit LinuxSocketWaiter(UniqueFd wake) : wake_(std::move(wake)) {}

    std::vector<SocketReadiness> wait(std::span<const SocketInterest> sockets, Clock::time_point deadline) override {
        std::vector<pollfd> fds;
        fds.reserve(sockets.size() + 1);
        for (const auto& s : sockets) {
            const short events = static_cast<short>((s.read ? POLLIN : 0) | (s.write ? POLLOUT : 0));
            fds.push_back({static_cast<int>(s.socket), events, 0});
        }
        // The wake descriptor is never drained, so a wake ends every later wait too.
        fds.push_back({wake_.get(), POLLIN, 0});

        std::vector<SocketReadiness> ready(sockets.size());
        for (;;) {
            const int n = ::poll(fds.data(), fds.size(), millisecondsUntil(deadline));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0 && Clock::now() < deadline) continue;  // the kernel's clock ran a little ahead
                return ready;
            }
            break;
        }
        if (fds.back().revents != 0) return ready;
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            const short got = fds[i].revents;
            // Errors and hang-ups count as ready, so the owner reads and learns of them.
            ready[i].readable = (got & (POLLIN | POLLERR | POLLHUP)) != 0 && sockets[i].read;
            ready[i].writable = (got & (POLLOUT | POLLERR | POLLHUP)) != 0 && sockets[i].write;
        }
        return ready;
    }

    void wake() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(wake_.get(), &one, sizeof one);
    }

private:
    UniqueFd wake_;
};

}  // namespace

std::unique_ptr<SocketWaiter> openSocketWaiter() {
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) return nullptr;
    return std::make_unique<LinuxSocketWaiter>(std::move(wake));
}

}  // namespace qv::platform
