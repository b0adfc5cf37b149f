#pragma once

#include <functional>
#include <memory>

namespace qv::platform {

// Follows the system's network interfaces: calls `changed` whenever an
// interface comes, goes or changes state, or an IPv4 address is added or
// removed. `changed` runs on a thread of the watch and may be called for
// several events at once. Destroying the watch stops it and waits for a
// running call.
class InterfaceWatch {
public:
    // nullptr when the system cannot be watched.
    static std::unique_ptr<InterfaceWatch> open(std::function<void()> changed);
    virtual ~InterfaceWatch() = default;
};

}  // namespace qv::platform
