/*
 * Tests Context. withCancel and withTimeout derive children that end when their parent ends, but
 * not the other way round, and a child's deadline is capped at its parent's. err() tells a cancel
 * apart from a passed deadline. An onDone callback runs once per context, runs at once when
 * subscribed after the end, and never runs once its subscription object is destroyed. The last
 * test races cancel and derivation from eight threads.
 */
#include "base/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;

TEST(Context, CancelEndsItAndItsDescendantsButNotItsParent) {
    Context root;
    auto child = root.withCancel();
    auto grandchild = child.withTimeout(1h);

    // The cancel reaches the grandchild through the child, while the root stays running.
    child.cancel();

    EXPECT_FALSE(root.done());
    EXPECT_TRUE(child.done());
    EXPECT_TRUE(grandchild.done());
    ASSERT_TRUE(grandchild.err());
    EXPECT_TRUE(grandchild.err()->isCanceled());
    EXPECT_EQ(grandchild.err()->message(), "context canceled");
}

TEST(Context, ChildOfAnEndedParentStartsEnded) {
    Context root;
    root.cancel();
    // A context derived from an already ended parent is done as soon as it is made.
    EXPECT_TRUE(root.withTimeout(1h).done());
}

TEST(Context, DeadlinePassingEndsItWithDeadlineExceededAndWakesWaiters) {
    auto ctx = Context().withTimeout(30ms);
    std::mutex mutex;
    std::condition_variable changed;
    bool notified = false;
    // The subscription is kept until the end of the test, since destroying it drops the callback.
    auto subscription = ctx.onDone([&] {
        std::lock_guard lock(mutex);
        notified = true;
        changed.notify_all();
    });

    ctx.wait();
    // Measured against the deadline itself: a loaded machine may start the
    // clock late, never end the context early.
    EXPECT_GE(Context::Clock::now(), *ctx.deadline());
    EXPECT_TRUE(ctx.err()->isDeadlineExceeded());
    EXPECT_EQ(ctx.err()->message(), "context deadline exceeded");
    // The timer thread runs the callback; only a fault reaches the bound.
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, 30s, [&] { return notified; }));
}

TEST(Context, ChildDeadlineNeverOutlivesTheParents) {
    auto parent = Context().withTimeout(20ms);
    auto child = parent.withTimeout(1h);
    // The requested hour is capped at the parent's 20 ms deadline.
    EXPECT_EQ(child.deadline(), parent.deadline());
    EXPECT_TRUE(child.waitFor(5s));
    EXPECT_TRUE(child.err()->isDeadlineExceeded());
}

TEST(Context, WaitForReturnsFalseWhileRunning) {
    Context ctx;
    EXPECT_FALSE(ctx.waitFor(10ms));
    EXPECT_FALSE(ctx.err());
}

TEST(Context, OnDoneRunsOnceAndNotAfterUnsubscribing) {
    Context ctx;
    int kept = 0, dropped = 0;
    auto keep = ctx.onDone([&] { ++kept; });
    {
        // Destroyed at the end of this block, so its callback never runs.
        auto drop = ctx.onDone([&] { ++dropped; });
    }
    ctx.cancel();
    // A second cancel does not run callbacks again: kept stays 1.
    ctx.cancel();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);

    int late = 0;
    auto afterEnd = ctx.onDone([&] { ++late; });
    // Subscribing after the end runs the callback before onDone returns.
    EXPECT_EQ(late, 1);
}

TEST(Context, ConcurrentCancelAndChecksAgree) {
    Context ctx;
    std::atomic<int> callbacks{0};
    auto subscription = ctx.onDone([&] { ++callbacks; });
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) {
        // Each thread derives a child and then cancels. The child must be done whichever thread's
        // cancel landed first.
        threads.emplace_back([&] {
            auto child = ctx.withCancel();
            ctx.cancel();
            EXPECT_TRUE(child.done());
        });
    }
    // Clearing the jthreads joins them all before the count is read.
    threads.clear();
    EXPECT_EQ(callbacks, 1);
}

}  // namespace
}  // namespace qv
