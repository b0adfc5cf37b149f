/*
 * Turns SIGTERM and SIGINT into bytes on a non-blocking pipe whose read end the caller polls. The
 * first call to terminationRequests creates the pipe and installs the handler. A shared counter
 * makes a second signal end the process until rearmTerminationRequests resets it.
 */
#include "platform/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace qv::platform {

namespace {

int requestPipe[2] = {-1, -1};
std::atomic<int> requests{0};

void onTermination(int signal) {
    // A second request before rearming exits with 128 plus the signal number, e.g. 130 for SIGINT
    // (2).
    if (requests.fetch_add(1) > 0) ::_exit(128 + signal);
    const char byte = 1;
    [[maybe_unused]] auto ignored = ::write(requestPipe[1], &byte, 1);
}

}  // namespace

int terminationRequests() {
    static const int descriptor = [] {
        if (::pipe2(requestPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
        struct sigaction action {};
        action.sa_handler = onTermination;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
        return requestPipe[0];
    }();
    return descriptor;
}

void clearTerminationRequests() {
    char bytes[16];
    while (requestPipe[0] >= 0 && ::read(requestPipe[0], bytes, sizeof bytes) > 0) {
    }
}

void rearmTerminationRequests() { requests = 0; }

}  // namespace qv::platform
