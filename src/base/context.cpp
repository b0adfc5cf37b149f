/*
 * Implements Context on a shared ContextState that holds an atomic end reason, an optional
 * deadline, onDone callbacks and weak links to child states. A state is ended by cancel, by a
 * passed deadline or by its parent's end; a compare-exchange lets only the first ending do the
 * work, which ends the children and then runs the callbacks outside the lock. One process-wide
 * DeadlineTimer thread ends states when their deadline passes, and ended() also reads the clock so
 * done() can see a passed deadline before the timer does. Subscription removes a callback, or
 * waits while another thread is firing it.
 */
#include "base/context.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {
namespace detail {

namespace {
// Running is the only reason that can change; once set, a reason stays Canceled or DeadlinePassed.
enum Reason : int { Running = 0, Canceled = 1, DeadlinePassed = 2 };
}

struct ContextState {
    std::atomic<int> reason{Running};
    // Set once in derive, to the earlier of the parent's deadline and the requested one, before
    // the state is shared.
    std::optional<Context::Clock::time_point> deadline;

    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
    std::uint64_t nextId = 1;
    // Weak links, so a parent never keeps its children alive.
    std::vector<std::weak_ptr<ContextState>> children;
    // firing spans from taking the callbacks until they have all run; propagated turns true once
    // the children are ended and is never cleared.
    bool firing = false;
    bool propagated = false;
    std::thread::id firingThread;

    bool ended() {
        if (reason.load(std::memory_order_acquire) != Running) return true;
        // Reading the clock here ends a state whose deadline passed even when the timer thread has
        // not reached it yet, and runs the callbacks on this caller's thread.
        if (deadline && Context::Clock::now() >= *deadline) {
            end(DeadlinePassed);
            return true;
        }
        return false;
    }

    // Ends this context and its descendants. Whoever ends it first does the
    // work; a concurrent caller returns only once the descendants have ended,
    // so after cancel() returns everything derived from it is done.
    void end(int why) {
        int expected = Running;
        // Only the caller that moves the reason off Running does the work; any later caller waits
        // for propagation.
        if (!reason.compare_exchange_strong(expected, why, std::memory_order_acq_rel)) {
            waitUntilPropagated();
            return;
        }
        // Callbacks and children are taken under the lock but used after it is released, so a
        // callback can call onDone, cancel or reset without deadlocking on mu.
        decltype(callbacks) toCall;
        decltype(children) kids;
        {
            std::lock_guard lock(mu);
            toCall.swap(callbacks);
            kids.swap(children);
            firing = true;
            firingThread = std::this_thread::get_id();
        }
        // Wakes waitUntil waiters, whose predicate is the reason no longer being Running.
        cv.notify_all();
        // Children are ended with the same reason, so their err() matches. This happens before
        // propagated is set, so a concurrent cancel() returns only after the descendants have
        // ended.
        for (auto& weak : kids) {
            if (auto child = weak.lock()) child->end(why);
        }
        {
            std::lock_guard lock(mu);
            propagated = true;
        }
        cv.notify_all();
        for (auto& entry : toCall) entry.second();
        {
            std::lock_guard lock(mu);
            // Clearing firing wakes a Subscription::reset on another thread that waits for the
            // callbacks to finish.
            firing = false;
        }
        cv.notify_all();
    }

    void waitUntilPropagated() {
        std::unique_lock lock(mu);
        // A callback of this very ending may cancel again: nothing to wait for.
        if (firing && firingThread == std::this_thread::get_id()) return;
        cv.wait(lock, [&] { return propagated; });
    }

    // Waits until ended or `until`; true when ended.
    bool waitUntil(std::optional<Context::Clock::time_point> until) {
        // The wait stops at the earlier of the deadline and `until`: with a deadline in 5 s and
        // `until` in 2 s it waits 2 s.
        auto limit = deadline;
        if (until && (!limit || *until < *limit)) limit = until;
        {
            std::unique_lock lock(mu);
            auto isEnded = [&] { return reason.load(std::memory_order_acquire) != Running; };
            if (!limit) {
                cv.wait(lock, isEnded);
                return true;
            }
            // After a timeout, ended() below reads the clock, so a deadline that passed without
            // the timer firing still counts as ended.
            if (cv.wait_until(lock, *limit, isEnded)) return true;
        }
        return ended();
    }
};

namespace {

// One thread for the whole process that ends contexts when their deadline
// passes, so waiters and onDone callbacks learn of it without polling.
class DeadlineTimer {
public:
    static DeadlineTimer& instance() {
        static DeadlineTimer timer;
        return timer;
    }

    // The queue is ordered by time; the thread is started on the first add.
    void add(Context::Clock::time_point at, std::weak_ptr<ContextState> state) {
        std::lock_guard lock(mu_);
        queue_.emplace(at, std::move(state));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        // Wakes run() so it recomputes its wait when the new deadline is earlier than the current
        // first entry.
        cv_.notify_one();
    }

    // The static instance's destructor stops and joins the thread at process exit.
    ~DeadlineTimer() {
        {
            std::lock_guard lock(mu_);
            stop_ = true;
        }
        cv_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        std::unique_lock lock(mu_);
        while (!stop_) {
            if (queue_.empty()) {
                cv_.wait(lock);
                continue;
            }
            auto first = queue_.begin();
            if (Context::Clock::now() < first->first) {
                // A new entry or a spurious wake ends the wait early; the loop then re-reads the
                // first entry.
                cv_.wait_until(lock, first->first);
                continue;
            }
            auto weak = std::move(first->second);
            queue_.erase(first);
            // mu_ is released before end() because ending runs callbacks that may derive a context
            // with a deadline, which calls add() and locks mu_.
            lock.unlock();
            // Contexts already destroyed are skipped.
            if (auto state = weak.lock()) state->end(DeadlinePassed);
            lock.lock();
        }
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::multimap<Context::Clock::time_point, std::weak_ptr<ContextState>> queue_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace
}  // namespace detail

using detail::ContextState;

Context::Context() : state_(std::make_shared<ContextState>()) {}

Context::Context(std::shared_ptr<ContextState> state) : state_(std::move(state)) {}

Context Context::derive(std::optional<Clock::time_point> deadline) const {
    auto child = std::make_shared<ContextState>();
    child->deadline = state_->deadline;
    if (deadline && (!child->deadline || *deadline < *child->deadline)) child->deadline = deadline;

    int parentReason = detail::Running;
    {
        // The reason is read under the same mu that end() holds while taking the children, so a
        // new child is either in the list end() takes or sees the parent ended and is ended below.
        std::lock_guard lock(state_->mu);
        parentReason = state_->reason.load(std::memory_order_acquire);
        if (parentReason == detail::Running) {
            auto& kids = state_->children;
            // Forget children that are gone, so long-lived parents stay small.
            if (kids.size() >= 16 && (kids.size() & (kids.size() - 1)) == 0) {
                std::erase_if(kids, [](const auto& weak) { return weak.expired(); });
            }
            kids.push_back(child);
        }
    }
    if (parentReason != detail::Running) {
        // The child of an ended parent ends at once with the parent's reason and is never queued
        // on the timer.
        child->end(parentReason);
    } else if (child->deadline) {
        detail::DeadlineTimer::instance().add(*child->deadline, child);
    }
    return Context(child);
}

Context Context::withCancel() const { return derive(std::nullopt); }

Context Context::withDeadline(Clock::time_point deadline) const { return derive(deadline); }

Context Context::withTimeout(Clock::duration timeout) const { return derive(Clock::now() + timeout); }

void Context::cancel() const { state_->end(detail::Canceled); }

bool Context::done() const { return state_->ended(); }

std::optional<Error> Context::err() const {
    if (!state_->ended()) return std::nullopt;
    // Once ended, the reason is either Canceled or DeadlinePassed, so anything other than Canceled
    // means the deadline.
    return state_->reason.load(std::memory_order_acquire) == detail::Canceled ? Error::canceled()
                                                                              : Error::deadlineExceeded();
}

std::optional<Context::Clock::time_point> Context::deadline() const { return state_->deadline; }

void Context::wait() const { state_->waitUntil(std::nullopt); }

bool Context::waitFor(Clock::duration timeout) const { return state_->waitUntil(Clock::now() + timeout); }

Context::Subscription Context::onDone(std::function<void()> fn) const {
    {
        std::lock_guard lock(state_->mu);
        // Checked under mu, as end() takes the callbacks under mu, so fn is either taken and
        // called by end() or run right here, never lost.
        if (state_->reason.load(std::memory_order_acquire) == detail::Running) {
            auto id = state_->nextId++;
            state_->callbacks.emplace_back(id, std::move(fn));
            return Subscription(state_, id);
        }
    }
    // The returned Subscription is empty, so destroying it does nothing.
    fn();
    return {};
}

Context::Subscription::Subscription(std::shared_ptr<ContextState> state, std::uint64_t id)
    : state_(std::move(state)), id_(id) {}

// The moved-from handle keeps a null state_, so its destructor does nothing.
Context::Subscription::Subscription(Subscription&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {}

Context::Subscription& Context::Subscription::operator=(Subscription&& other) noexcept {
    // Guards self-move; reset() first releases this handle's own registration.
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        id_ = other.id_;
    }
    return *this;
}

Context::Subscription::~Subscription() { reset(); }

void Context::Subscription::reset() {
    if (!state_) return;
    std::unique_lock lock(state_->mu);
    auto& cbs = state_->callbacks;
    // Finding the entry means it has not fired yet; not finding it means it already fired or is
    // firing now.
    auto it = std::find_if(cbs.begin(), cbs.end(), [&](const auto& entry) { return entry.first == id_; });
    if (it != cbs.end()) {
        cbs.erase(it);
    } else if (state_->firing && state_->firingThread != std::this_thread::get_id()) {
        state_->cv.wait(lock, [&] { return !state_->firing; });
    }
    lock.unlock();
    state_.reset();
}

}  // namespace qv
