/*
 * Tells whether standard output or error is a terminal, and turns SIGINT and SIGTERM into calls to
 * a callback. The handler blocks both signals, reads them from a signalfd on a watcher thread and
 * calls onInterrupt there. Destruction wakes the watcher through an eventfd, joins it and only
 * then restores the earlier mask.
 */
#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <thread>

#include "platform/linux/fd.h"

namespace qv::platform {

bool isTerminal(StandardStream stream) {
    return ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

struct InterruptHandler::Impl {
    sigset_t signals{};
    sigset_t previousMask{};
    UniqueFd signalFd;
    UniqueFd stopFd;
    std::thread watcher;
};

InterruptHandler::InterruptHandler(std::function<void()> onInterrupt) : impl_(std::make_unique<Impl>()) {
    sigemptyset(&impl_->signals);
    sigaddset(&impl_->signals, SIGINT);
    sigaddset(&impl_->signals, SIGTERM);
    // Threads started later inherit the mask, so only the watcher sees them.
    pthread_sigmask(SIG_BLOCK, &impl_->signals, &impl_->previousMask);
    impl_->signalFd = UniqueFd(::signalfd(-1, &impl_->signals, SFD_CLOEXEC));
    impl_->stopFd = UniqueFd(::eventfd(0, EFD_CLOEXEC));
    impl_->watcher = std::thread([impl = impl_.get(), onInterrupt = std::move(onInterrupt)] {
        int received = 0;
        for (;;) {
            pollfd fds[2] = {{impl->signalFd.get(), POLLIN, 0}, {impl->stopFd.get(), POLLIN, 0}};
            // A failed poll, such as one cut short by EINTR, is simply retried.
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents != 0) return;
            signalfd_siginfo info;
            if (::read(impl->signalFd.get(), &info, sizeof info) != sizeof info) continue;
            // A second signal ends the process at once, with the shell's status of 128 plus the
            // signal number: 130 for SIGINT, 143 for SIGTERM.
            if (++received > 1) ::_exit(128 + static_cast<int>(info.ssi_signo));
            onInterrupt();
        }
    });
}

InterruptHandler::~InterruptHandler() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(impl_->stopFd.get(), &one, sizeof one);
    impl_->watcher.join();
    pthread_sigmask(SIG_SETMASK, &impl_->previousMask, nullptr);
}

}  // namespace qv::platform
