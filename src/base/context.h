#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"

namespace qv {

namespace detail {
struct ContextState;
}

// A cancellation context: ends when cancelled, when its deadline passes, or
// when its parent ends. Copies share one state; all members are thread-safe,
// and done() is a single atomic load (plus a clock read when a deadline is set).
class Context {
public:
    using Clock = std::chrono::steady_clock;

    // A new root context that ends only when cancelled.
    Context();

    // A child that ends with this context, or earlier when cancelled itself.
    Context withCancel() const;
    // A child that also ends at `deadline` (or at this context's, if earlier).
    Context withDeadline(Clock::time_point deadline) const;
    Context withTimeout(Clock::duration timeout) const;

    // Ends this context and every context derived from it. Idempotent.
    void cancel() const;

    bool done() const;
    // Why it ended: canceled() or deadlineExceeded(); nullopt while running.
    std::optional<Error> err() const;
    std::optional<Clock::time_point> deadline() const;

    // Blocks until the context ends.
    void wait() const;
    // Blocks until the context ends or `timeout` passes; true when it ended.
    bool waitFor(Clock::duration timeout) const;

    // Calls `fn` once when the context ends (at once, on this thread, if it
    // already has). Destroying the returned handle unregisters `fn` and, if `fn`
    // is running on another thread, waits for it to return.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept;
        Subscription& operator=(Subscription&&) noexcept;
        ~Subscription();

    private:
        friend class Context;
        Subscription(std::shared_ptr<detail::ContextState> state, std::uint64_t id);
        void reset();
        std::shared_ptr<detail::ContextState> state_;
        std::uint64_t id_ = 0;
    };
    [[nodiscard]] Subscription onDone(std::function<void()> fn) const;

private:
    explicit Context(std::shared_ptr<detail::ContextState> state);
    Context derive(std::optional<Clock::time_point> deadline) const;

    std::shared_ptr<detail::ContextState> state_;
};

}  // namespace qv
