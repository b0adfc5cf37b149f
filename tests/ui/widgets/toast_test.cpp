/*
 * Checks the toast helper. showToast places a toast in the bottom-right corner of its window and
 * keeps it in the caller's QPointer. A second call replaces the first toast with a fresh full
 * lifetime. When the lifetime timer fires, the toast deletes itself and the QPointer reads null.
 */
#include "ui/widgets/toast.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

TEST(Toast, ALaterToastReplacesTheFirstAndKeepsItsFullTime) {
    QWidget window;
    window.resize(800, 500);
    window.show();
    QPointer<Toast> current;

    showToast(&window, current, QStringLiteral("Copied 192.168.1.20"));
    QPointer<Toast> first = current;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->label()->colorName(), "inputBackground");
    const QRect box = first->geometry();
    // QRect::right() and bottom() are inclusive, so adding 1 gives the edge that must sit kMargin
    // inside the window.
    EXPECT_EQ(box.right() + 1, 800 - Toast::kMargin);
    EXPECT_EQ(box.bottom() + 1, 500 - Toast::kMargin);

    // Lifetimes are driven by hand, so a loaded machine cannot reorder them.
    auto lifetime = [](Toast* toast) { return toast->findChild<QTimer*>(QStringLiteral("toastLifetime")); };
    ASSERT_TRUE(lifetime(first));
    EXPECT_TRUE(lifetime(first)->isActive());
    EXPECT_EQ(std::chrono::milliseconds(lifetime(first)->interval()), Toast::kDuration);

    showToast(&window, current, QStringLiteral("Copied 00:11:22:33:44:55"));
    QPointer<Toast> second = current;
    // QPointer clears itself on deletion, so waiting for it to read null proves the first toast
    // was destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first; }, 5000)) << "the first goes at once";
    ASSERT_TRUE(lifetime(second));
    EXPECT_TRUE(lifetime(second)->isActive()) << "its own full time, not what was left of the first's";
    EXPECT_EQ(std::chrono::milliseconds(lifetime(second)->interval()), Toast::kDuration);

    // A zero interval fires on the next event-loop pass, ending the toast without waiting
    // kDuration.
    lifetime(second)->start(0);  // its time is up
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second; }, 5000));
    EXPECT_EQ(current, nullptr);
}

}  // namespace
}  // namespace qv::ui
