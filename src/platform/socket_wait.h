#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qv::platform {

// A socket that another library opened (a resolver's, say), as the system's
// handle.
using SocketHandle = std::intptr_t;

struct SocketInterest {
    SocketHandle socket = -1;
    bool read = false;
    bool write = false;
};

struct SocketReadiness {
    bool readable = false;
    bool writable = false;
};

// Waits on foreign sockets with a deadline. One thread waits; wake() may be
// called from any.
class SocketWaiter {
public:
    virtual ~SocketWaiter() = default;

    // Blocks until one of `sockets` is ready, `deadline` passes or wake() has
    // been called; the readiness of each socket, in order (all false unless
    // one became ready).
    virtual std::vector<SocketReadiness> wait(std::span<const SocketInterest> sockets,
                                              std::chrono::steady_clock::time_point deadline) = 0;
    // Ends the current and every later wait() at once.
    virtual void wake() = 0;
};

// nullptr when the system refused the resources.
std::unique_ptr<SocketWaiter> openSocketWaiter();

}  // namespace qv::platform
