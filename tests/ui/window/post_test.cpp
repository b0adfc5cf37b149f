/*
 * Checks that postToUi, called from a worker thread, queues each callback for the interface
 * thread's event loop. The callbacks must run there in the order they were posted.
 */
#include "ui/window/post.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <thread>
#include <vector>

namespace qv::ui {
namespace {

TEST(PostToUi, RunsOnTheInterfaceThreadInPostingOrder) {
    const auto ui = std::this_thread::get_id();
    std::vector<int> seen;
    bool allOnUi = true;
    std::thread worker([&] {
        for (int i = 0; i < 500; ++i) {
            postToUi([&, i] {
                allOnUi = allOnUi && std::this_thread::get_id() == ui;
                seen.push_back(i);
            });
        }
    });
    worker.join();
    // The worker has finished posting, yet nothing has run, because the event loop has not
    // processed events yet.
    EXPECT_TRUE(seen.empty()) << "nothing runs before the event loop";
    // qWaitFor processes events, which runs the queued callbacks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 500; }, 5000));
    EXPECT_TRUE(allOnUi);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace qv::ui
