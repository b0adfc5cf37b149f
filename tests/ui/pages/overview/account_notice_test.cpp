/*
 * Checks that the overview's bottom notice follows whether an API key is stored. With no key, the
 * no-key notice shows and the neutral note is hidden. Saving a key through the sign-in dialog
 * swaps the two, and clearing the key in the store and refreshing the sign-in button swaps them
 * back.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "settings/settings.h"
#include "ui/dialogs/sign_in_dialog.h"
#include "ui/window/window_fixture.h"

namespace qv::ui {
namespace {

using testing::WindowTest;

TEST_F(WindowTest, AccountNoticeFollowsTheKey) {
    MainWindow& w = open();
    w.show();
    ASSERT_NE(c().noKeyNotice, nullptr);
    EXPECT_TRUE(c().accountNoticeSlot->isAncestorOf(c().noKeyNotice)) << "at the bottom of the overview";
    EXPECT_TRUE(c().noKeyNotice->isVisible());
    EXPECT_FALSE(c().neutralNote->isVisible());
    EXPECT_EQ(c().noKeyNotice->accessibleName(), QStringLiteral("Add vendor intelligence"));

    auto* connect = c().noKeyNotice->findChild<QPushButton*>(QStringLiteral("connectAPIKey"));
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->text(), QStringLiteral("Connect API key"));
    connect->click();
    auto* dialog = w.findChild<SignInDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->keyEntry(), QStringLiteral("qv_live_abc"));
    dialog->saveButton()->click();
    // The swap is awaited for up to 5000 ms rather than checked at once, so it may arrive through
    // the event loop after the save click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c().neutralNote->isVisible(); }, 5000));
    EXPECT_FALSE(c().noKeyNotice->isVisible());
    EXPECT_TRUE(static_cast<QLabel*>(c().neutralNote)->text().startsWith(QStringLiteral("A randomized MAC")));

    // value() on the returned std::expected throws if clearing failed. refreshSignInButton is
    // called before the checks, so the notices are only expected to change once the window is
    // told.
    c().store->SetAPIKey("").value();
    c().refreshSignInButton();
    EXPECT_TRUE(c().noKeyNotice->isVisible());
    EXPECT_FALSE(c().neutralNote->isVisible());
}

}  // namespace
}  // namespace qv::ui
