#pragma once

#include <functional>
#include <memory>

namespace qv::platform {

enum class StandardStream { Output, Error };

// True when the stream is an interactive terminal.
bool isTerminal(StandardStream stream);

// Turns Ctrl-C (and a termination request) into a call of `onInterrupt` on a
// thread of its own; a second one ends the process at once. Create it before
// starting other threads. Restores the default handling when destroyed.
class InterruptHandler {
public:
    explicit InterruptHandler(std::function<void()> onInterrupt);
    ~InterruptHandler();
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qv::platform
