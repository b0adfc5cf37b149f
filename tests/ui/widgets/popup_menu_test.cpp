/*
 * Exercises PopupMenu as opened by showMenu. The tests cover row layout (icon column, stacking,
 * separator gap, minimum width), choosing by click and by keyboard, disabled rows, closing by
 * Escape or an outside click with focus returned, presence in the window's accessibility tree, and
 * clampMenuPosition. Chosen records the label of each action that runs. The fixture shows a
 * window, opens menus at window-local points, and keeps the menu in a QPointer so that a test can
 * tell when the menu has been deleted.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>

#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/widgets/menu_row.h"
#include "ui/widgets/popup_menu.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

struct Chosen {
    QStringList labels;

    // The action captures this and the label, so running it appends that label to this Chosen's
    // list.
    MenuEntry entry(const QString& label, bool withIcon = false, bool disabled = false) {
        return {.Label = label,
                .Icon = withIcon ? theme::icon(QStringLiteral("search")) : QIcon(),
                .Disabled = disabled,
                .Separator = false,
                .Action = [this, label] { labels.push_back(label); }};
    }
};

// A separator has no label and no action, and it gets no row: four entries with one separator
// yield three rows.
MenuEntry separator() { return {.Label = {}, .Icon = {}, .Disabled = false, .Separator = true, .Action = {}}; }

class PopupMenuTest : public ::testing::Test {
protected:
    // The window is shown and exposed before each test so that mapToGlobal gives real screen
    // positions for placing the menu.
    void SetUp() override {
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Converts the window-local point to global coordinates. QPointer becomes null once the menu
    // object is deleted.
    PopupMenu* open(const std::vector<MenuEntry>& entries, QPoint at = {10, 10}, int minWidth = 0) {
        menu = showMenu(&window, entries, window.mapToGlobal(at), minWidth);
        return menu;
    }

    static int labelX(const MenuRow* row) { return row->label()->geometry().x(); }

    QWidget window;
    QPointer<PopupMenu> menu;
    Chosen chosen;
};

// Because one entry has an icon, every label starts past the icon column at kPadX + inlineIcon
// size + kIconGap, plain rows included.
TEST_F(PopupMenuTest, LabelsLineUpWhenAnyItemHasAnIcon) {
    open({chosen.entry("With icon", true), chosen.entry("Plain"), separator(), chosen.entry("Last")});
    const auto& rows = menu->rows();
    ASSERT_EQ(rows.size(), 3u);
    const int icon = static_cast<int>(theme::size("inlineIcon"));
    for (const MenuRow* row : rows) {
        EXPECT_EQ(labelX(row), MenuRow::kPadX + icon + MenuRow::kIconGap) << row->entry().Label.toStdString();
        EXPECT_EQ(row->width(), menu->width()) << "every item spans the menu";
    }
    // Items stack without gaps below the top band; the rule takes 9.
    const int padY = static_cast<int>(theme::size("popupRadius"));
    // QRect::bottom() is inclusive, so bottom() + 1 is the first free y. Rows therefore abut, the
    // separator adds 9 pixels, and a popupRadius band pads both the top and the bottom.
    EXPECT_EQ(rows[0]->y(), padY);
    EXPECT_EQ(rows[1]->y(), rows[0]->geometry().bottom() + 1);
    EXPECT_EQ(rows[2]->y(), rows[1]->geometry().bottom() + 1 + 9);
    EXPECT_EQ(menu->height(), rows[2]->geometry().bottom() + 1 + padY);
    const int textHeight = rows[1]->label()->minimumSizeHint().height();
    // A row is as tall as the larger of its text and its icon, plus kPadY above and below.
    EXPECT_EQ(rows[1]->height(), std::max(textHeight, icon) + 2 * MenuRow::kPadY);
}

TEST_F(PopupMenuTest, WithoutIconsLabelsStartAtThePaddingAndMinWidthHolds) {
    // With no icons, labels start at kPadX. The requested minimum width of 260 sets the menu
    // width, while a row's own minimum is its label width plus kPadX on each side.
    open({chosen.entry("A"), chosen.entry("B")}, {10, 10}, 260);
    for (const MenuRow* row : menu->rows()) EXPECT_EQ(labelX(row), MenuRow::kPadX);
    EXPECT_EQ(menu->width(), 260);
    const int widest = menu->rows()[0]->label()->minimumSizeHint().width() + 2 * MenuRow::kPadX;
    EXPECT_EQ(menu->rows()[0]->minimumSizeHint().width(), widest);
}

TEST_F(PopupMenuTest, ClickingAnItemClosesTheMenuThenRunsItsAction) {
    open({chosen.entry("Copy"), chosen.entry("Off", false, true)});
    // A click on the disabled row runs nothing and leaves the menu open.
    QTest::mouseClick(menu->rows()[1], Qt::LeftButton);
    EXPECT_TRUE(chosen.labels.isEmpty()) << "a disabled item ignores clicks";
    ASSERT_TRUE(menu && menu->isVisible());
    QTest::mouseClick(menu->rows()[0], Qt::LeftButton);
    EXPECT_EQ(chosen.labels, QStringList{"Copy"});
    // After a choice the menu is either hidden or already deleted, so both outcomes pass.
    EXPECT_TRUE(!menu || !menu->isVisible());
}

TEST_F(PopupMenuTest, DisabledItemsShowNoHoverAndUseTheDisabledColour) {
    open({chosen.entry("On"), chosen.entry("Off", false, true)});
    MenuRow* off = menu->rows()[1];
    // A disabled row refuses the hover state and its label uses the "disabled" colour name.
    off->setHovered(true);
    EXPECT_FALSE(off->hovered());
    EXPECT_EQ(off->label()->colorName(), "disabled");
    EXPECT_EQ(menu->rows()[0]->label()->colorName(), "foreground");
}

TEST_F(PopupMenuTest, ArrowKeysSkipDisabledItemsAndEnterChooses) {
    open({chosen.entry("First"), chosen.entry("Off", false, true), separator(), chosen.entry("Third")});
    menu->activateWindow();
    // The first Down press highlights the first row. Row index 2 is "Third", because the separator
    // has no row and the disabled row is skipped. Down from the last row wraps to the first, and
    // Up from the first wraps back to Third before Return chooses it.
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->current(), menu->rows()[0]);
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->current(), menu->rows()[2]) << "the disabled item is skipped";
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->current(), menu->rows()[0]) << "wraps around";
    QTest::keyClick(menu, Qt::Key_Up);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(chosen.labels, QStringList{"Third"});
    EXPECT_TRUE(!menu || !menu->isVisible());
}

// Keyboard focus stays on the menu: a screen reader follows the highlight
// through the items' focused state.
TEST_F(PopupMenuTest, TheHighlightedItemReadsAsFocused) {
    open({chosen.entry("First"), chosen.entry("Second")});
    menu->activateWindow();
    // Two Down presses highlight the second row, which then reads as focused even though keyboard
    // focus stays on the menu.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(menu->rows()[1])->state().focused);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(menu->rows()[0])->state().focused);
}

TEST_F(PopupMenuTest, EscapeAndClicksOutsideCloseWithoutChoosingAndFocusComesBack) {
    // The field holds focus before the menu opens, so the test can see focus return to it when the
    // menu closes.
    auto* field = new QLineEdit(&window);
    field->show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    open({chosen.entry("Only")});
    EXPECT_TRUE(menu->hasFocus());
    QTest::keyClick(menu, Qt::Key_Tab);
    EXPECT_TRUE(menu->hasFocus()) << "Tab stays in the menu";
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(!menu || !menu->isVisible());
    // Posted deferred deletes are flushed before checking focus and the QPointer, so the closed
    // menu is gone by then.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(field->hasFocus());

    open({chosen.entry("Only")}, {10, 10});
    // The click lands near the window's far corner, well away from the menu opened at (10, 10).
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(390, 290));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!menu);
    EXPECT_TRUE(chosen.labels.isEmpty());
}

// Screen readers and AT-SPI tests walk the window's tree: the open menu and
// its items must be in it.
TEST_F(PopupMenuTest, TheOpenMenuIsInItsWindowsAccessibilityTree) {
    open({chosen.entry("First"), separator(), chosen.entry("Second")});
    QStringList found;
    // A std::function lets the lambda call itself for each child. Separators are not menu items,
    // so only the two labels follow "menu".
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node->role() == QAccessible::PopupMenu) found << QStringLiteral("menu");
        if (node->role() == QAccessible::MenuItem) found << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    EXPECT_EQ(found, (QStringList{"menu", "First", "Second"}));
}

TEST_F(PopupMenuTest, OpenedAtTheBottomRightCornerStaysInsideTheWindow) {
    // Opened at the last pixel of the 400 by 300 window, the whole menu must still lie inside the
    // window's global rectangle.
    open({chosen.entry("One"), chosen.entry("Two")}, {399, 299});
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    EXPECT_TRUE(area.contains(QRect(menu->mapToGlobal(QPoint()), menu->size()))) << "opens up and to the left";
}

TEST(ClampMenuPosition, KeepsTheMenuInsideTheArea) {
    const QRect area(100, 50, 400, 300);
    struct Case {
        QPoint pos;
        QSize size;
        QPoint expected;
    };
    // The area spans x 100 to 500 and y 50 to 350. At (450, 60) a menu 100 wide would end at 550,
    // so x becomes 500 - 100 = 400. A menu taller or wider than the area is pinned to the top or
    // left edge, and a position before the area moves to its corner (100, 50).
    for (const Case& t : {
             Case{{120, 60}, {100, 80}, {120, 60}},     // fits
             Case{{450, 60}, {100, 80}, {400, 60}},     // past the right edge
             Case{{120, 320}, {100, 80}, {120, 270}},   // past the bottom
             Case{{490, 340}, {100, 80}, {400, 270}},   // corner: up and left
             Case{{120, 60}, {100, 500}, {120, 50}},    // taller than the area: top
             Case{{300, 60}, {600, 80}, {100, 60}},     // wider than the area: left
             Case{{20, 10}, {100, 80}, {100, 50}},      // before the area
         }) {
        EXPECT_EQ(clampMenuPosition(area, t.pos, t.size), t.expected) << t.pos.x() << "," << t.pos.y();
    }
}

}  // namespace
}  // namespace qv::ui
