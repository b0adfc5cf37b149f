#include "ui/widgets/toast.h"

#include <gtest/gtest.h>

#include <QTest>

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
    EXPECT_EQ(box.right() + 1, 800 - Toast::kMargin);
    EXPECT_EQ(box.bottom() + 1, 500 - Toast::kMargin);

    QTest::qWait(2000);
    showToast(&window, current, QStringLiteral("Copied 00:11:22:33:44:55"));
    QPointer<Toast> second = current;
    QTest::qWait(10);
    EXPECT_FALSE(first) << "the first goes at once";

    QTest::qWait(2000);  // the first toast's 3.5 s have passed
    EXPECT_TRUE(second);
    EXPECT_EQ(current, second);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !second; }, 2500));
    EXPECT_EQ(current, nullptr);
}

}  // namespace
}  // namespace qv::ui
