/*
 * Checks that the app's custom widgets expose Qt accessibility: each widget's role, its name and
 * description taken from the painted text, checked, busy and invisible states, press actions, and
 * announcements carried by a notification child of the window. It also drives the widgets with
 * real key presses, samples focus-ring pixels, and reads table cells through the view's table
 * interface. The a11y and childNames helpers wrap QAccessible queries. Tests that need keyboard
 * focus, grabs or visibility show their window and wait for it to be exposed or active before
 * acting.
 */
#include "ui/widgets/accessibility.h"

#include <gtest/gtest.h>

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

#include "theme/brand.h"
#include "ui/delegates/card_header_view.h"
#include "ui/delegates/identity_delegate.h"
#include "ui/delegates/table_roles.h"
#include "ui/widgets/announcer.h"
#include "ui/widgets/badge_pill.h"
#include "ui/widgets/badge_tone.h"
#include "ui/widgets/device_kind_icon.h"
#include "ui/widgets/embedded_progress.h"
#include "ui/widgets/glyph_tile.h"
#include "ui/widgets/identity_cell.h"
#include "ui/widgets/option_card_list.h"
#include "ui/widgets/segmented_control.h"
#include "ui/widgets/sidebar_nav_button.h"
#include "ui/widgets/status_hover_target.h"
#include "ui/widgets/table_card_frame.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/toast.h"

namespace qv::ui {
namespace {

QAccessibleInterface* a11y(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

// Collects the Name text of each direct accessible child, in child order. The segmented control is
// checked with it so that its children are the option buttons and not the track behind them.
QStringList childNames(QAccessibleInterface* iface) {
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i) names << iface->child(i)->text(QAccessible::Name);
    return names;
}

// Qt 6.4 passes no alert or announcement event to AT-SPI: an outcome is a
// notification that appears with its text, which screen readers read (the
// window's end-to-end test hears it on the bus).
TEST(Accessibility, AnAnnouncementIsANotificationWithItsText) {
    // The window is shown and exposed first so that the notification has a visible top-level
    // window to live in.
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Copy link"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    announce(button, QStringLiteral("Link copied to clipboard."));
    announce(button, QStringLiteral("Scan failed: discover: no route"));
    // The window ends up with two children, the button and one notification. The second
    // announcement therefore replaced the first one's text rather than adding another widget, and
    // the last child carries the newer message.
    ASSERT_EQ(window.children().size(), 2) << "one notification per window, reused";
    QAccessibleInterface* note = a11y(static_cast<QWidget*>(window.children().back()));
    EXPECT_EQ(note->role(), QAccessible::Notification);
    EXPECT_EQ(note->text(QAccessible::Name), QStringLiteral("Scan failed: discover: no route"));
    EXPECT_TRUE(static_cast<QWidget*>(window.children().back())->isVisible());
}

TEST(Accessibility, EveryCustomWidgetHasARoleAndItsPaintedText) {
    QWidget window;
    auto* themedText = new ThemedText(QStringLiteral("Scan history"), "foreground", 14, &window);
    auto* badge = new BadgePill(QStringLiteral("Known"), badgePositive, &window);
    auto* identity = new IdentityCell(&window);
    identity->setIdentity(QStringLiteral("Living room TV"), QStringLiteral("192.168.1.20 · Acme"), deviceKindSmart);
    auto* tile = new GlyphTile(QStringLiteral("computer"), &window);
    auto* nav = new SidebarNavButton(QStringLiteral("Network"), QStringLiteral("home"), {}, &window);
    nav->setActive(true);
    auto* progress = new EmbeddedProgress(&window);
    auto* toast = new Toast(QStringLiteral("Copied 192.168.1.20"), &window);
    auto* options =
        new OptionCardList({{"Standard", "ICMP sweep"}, {"Advanced", "Adds ARP"}}, 1, [](int) {}, &window);
    auto* segments = new SegmentedControl({"System", "Light", "Dark"}, 2, [](int) {}, &window);
    // Created without a parent and handed to TableCardFrame. The card's single accessible child is
    // expected to be this widget itself.
    auto* tableContent = new QWidget;
    auto* card = new TableCardFrame(tableContent, &window);
    auto* surface = new ThemedSurface("primary", &window);
    auto* hover = new StatusHoverTarget(&window, &window);

    struct Case {
        QWidget* widget;
        QAccessible::Role role;
        QString name;
        QString description;
        int children;
    };
    // Each row gives the widget's role, name, description and accessible child count. The tile and
    // the progress bar have empty names. The option list's two children are its cards, and the
    // segmented control's three children are its buttons.
    const Case cases[] = {
        {themedText, QAccessible::StaticText, "Scan history", "", 0},
        {badge, QAccessible::StaticText, "Known", "", 0},
        {identity, QAccessible::StaticText, "Living room TV", "192.168.1.20 · Acme", 0},
        {tile, QAccessible::Graphic, "", "", 0},
        {nav, QAccessible::PageTab, "Network", "", 0},
        {progress, QAccessible::ProgressBar, "", "", 0},
        {toast, QAccessible::AlertMessage, "Copied 192.168.1.20", "", 0},
        {options, QAccessible::Grouping, "", "", 2},
        {options->card(0), QAccessible::RadioButton, "Standard", "ICMP sweep", 0},
        {segments, QAccessible::Grouping, "", "", 3},
        {card, QAccessible::Grouping, "", "", 1},
        {surface, QAccessible::Grouping, "", "", 0},
    };
    // ASSERT_NE ends the test at the first widget that has no interface, because every later
    // expectation would dereference it.
    for (const Case& k : cases) {
        QAccessibleInterface* iface = a11y(k.widget);
        ASSERT_NE(iface, nullptr) << k.name.toStdString();
        EXPECT_EQ(iface->role(), k.role) << k.name.toStdString();
        EXPECT_EQ(iface->text(QAccessible::Name), k.name) << k.role;
        EXPECT_EQ(iface->text(QAccessible::Description), k.description) << k.role;
        EXPECT_EQ(iface->childCount(), k.children) << k.role;
    }

    // The card built with index 1 reads as checked and card 0 does not, so the constructor's index
    // selects a card.
    EXPECT_TRUE(a11y(nav)->state().checked) << "the active page's tab";
    EXPECT_TRUE(a11y(options->card(1))->state().checked);
    EXPECT_FALSE(a11y(options->card(0))->state().checked);
    EXPECT_EQ(childNames(a11y(segments)), (QStringList{"System", "Light", "Dark"}))
        << "the buttons, not the track they sit on";
    EXPECT_EQ(a11y(segments)->child(0)->role(), QAccessible::RadioButton) << "one choice of several";
    EXPECT_TRUE(a11y(segments->button(2))->state().checked) << "the selected segment";
    EXPECT_FALSE(a11y(segments->button(0))->state().checked);
    // Pressing segment 0 through the action interface changes selected() and moves the checked
    // state off segment 2, so only one segment is checked at a time.
    a11y(segments->button(0))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(segments->selected(), 0);
    EXPECT_TRUE(a11y(segments->button(0))->state().checked);
    EXPECT_FALSE(a11y(segments->button(2))->state().checked);
    EXPECT_EQ(a11y(card)->child(0)->object(), tableContent) << "the table, not the card's surface";
    EXPECT_TRUE(a11y(hover)->state().invisible) << "it only repeats the status line under it";

    // An explicit accessible name replaces the painted text as the name.
    themedText->setAccessibleName(QStringLiteral("Page title"));
    EXPECT_EQ(a11y(themedText)->text(QAccessible::Name), QStringLiteral("Page title")) << "a given name wins";
}

TEST(Accessibility, NamesFollowTheirTexts) {
    // Each interface is fetched before its widget changes, so the checks show that names and
    // states are read live rather than copied when queried.
    ThemedText status(QStringLiteral("Ready"), "foreground", 14);
    QAccessibleInterface* iface = a11y(&status);
    status.setText(QStringLiteral("Scanning 192.168.1.0/24…"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Scanning 192.168.1.0/24…"));

    IdentityCell identity;
    iface = a11y(&identity);
    identity.setIdentity(QStringLiteral("printer"), QStringLiteral("192.168.1.7"), deviceKindComputer);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("printer"));
    EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("192.168.1.7"));

    SidebarNavButton nav(QStringLiteral("Settings"), QStringLiteral("settings"), {});
    iface = a11y(&nav);
    EXPECT_FALSE(iface->state().checked);
    // Activation sets both checked and selected on the tab.
    nav.setActive(true);
    EXPECT_TRUE(iface->state().checked);
    EXPECT_TRUE(iface->state().selected);
}

TEST(Accessibility, TheProgressBarReadsPercentOrBusy) {
    // The bar sits inside a shown parent so that its invisible state depends only on the bar's own
    // calls.
    QWidget button;
    auto* bar = new EmbeddedProgress(&button);
    button.show();
    QAccessibleInterface* iface = a11y(bar);
    QAccessibleValueInterface* value = iface->valueInterface();
    ASSERT_NE(value, nullptr);

    // A fraction from 0 to 1 is read as a percentage: 0.424 reads as 42, in a 0 to 100 range, with
    // the text "42%".
    bar->setValue(0.424);
    EXPECT_EQ(value->currentValue().toInt(), 42);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("42%"));
    EXPECT_FALSE(iface->state().busy);

    // Indeterminate mode sets busy, drops the maximum to 0 and empties the value text.
    bar->startIndeterminate();
    EXPECT_TRUE(iface->state().busy);
    EXPECT_EQ(value->maximumValue().toInt(), 0) << "a busy bar has no range, like a stock busy indicator";
    EXPECT_TRUE(iface->text(QAccessible::Value).isEmpty());

    // Setting a value leaves busy mode, and 1.7 is held at 100.
    bar->setValue(1.7);
    EXPECT_FALSE(iface->state().busy);
    EXPECT_EQ(value->currentValue().toInt(), 100);
    EXPECT_FALSE(iface->state().invisible);
    bar->hideBar();
    EXPECT_TRUE(iface->state().invisible);
}

// Presses Tab until `target` has focus, at most a few times.
bool tabTo(QWidget* target) {
    // Sends Tab to whichever widget has focus, or to the target's window when none does. It stops
    // after six presses so that an unreachable target fails the test instead of looping.
    for (int i = 0; i < 6 && !target->hasFocus(); ++i) {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : target->window();
        QTest::keyClick(from, Qt::Key_Tab);
    }
    return target->hasFocus();
}

// Tab reaches the custom buttons; Space, Enter and the accessible press
// action all activate them; keyboard focus shows a ring.
TEST(Accessibility, CustomButtonsWorkFromTheKeyboardAndTheActionInterface) {
    // Fixed geometries lay the widgets out without a layout. The window must be active for key
    // presses to move focus.
    QWidget window;
    window.resize(400, 300);
    int navClicks = 0;
    auto* nav = new SidebarNavButton(QStringLiteral("Network"), QStringLiteral("home"), [&] { ++navClicks; }, &window);
    QList<int> changes;
    auto* options = new OptionCardList({{"Standard", "ICMP sweep"}, {"Advanced", "Adds ARP"}, {"Deep", "Slow"}}, 0,
                                       [&](int i) { changes << i; }, &window);
    nav->setGeometry(0, 0, 200, 36);
    options->setGeometry(0, 50, 300, 220);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ASSERT_TRUE(tabTo(nav));
    // Space, Return and keypad Enter each count as one click, giving three.
    QTest::keyClick(nav, Qt::Key_Space);
    QTest::keyClick(nav, Qt::Key_Return);
    QTest::keyClick(nav, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(navClicks, 3);

    // The callback receives the index of the chosen card, so Return on the second card records 1.
    OptionCard* second = options->card(1);
    ASSERT_TRUE(tabTo(second));
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(changes, QList<int>{1});
    // A ring apart inside the outline, which shows selection in the same colour.
    const int ringX = 4;
    // Four pixels in from the left edge, at mid height, the focused card shows the primary colour
    // as its ring. Two pixels in, the colour differs, which is the gap between the outline and the
    // ring. The unfocused first card has no ring at four pixels.
    const QColor ring = second->grab().toImage().pixelColor(ringX, second->height() / 2);
    EXPECT_EQ(ring, theme::color("primary")) << "the focus ring";
    EXPECT_NE(second->grab().toImage().pixelColor(2, second->height() / 2), theme::color("primary"))
        << "a gap between the outline and the ring";
    EXPECT_NE(options->card(0)->grab().toImage().pixelColor(ringX, options->card(0)->height() / 2),
              theme::color("primary"))
        << "no ring without focus";

    // The first action offered is press. Pressing card 2 reports index 2 and checks that card; the
    // nav button's press runs its callback a fourth time.
    QAccessibleActionInterface* press = a11y(options->card(2))->actionInterface();
    ASSERT_NE(press, nullptr);
    ASSERT_FALSE(press->actionNames().isEmpty());
    EXPECT_EQ(press->actionNames().first(), QAccessibleActionInterface::pressAction());
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(changes, (QList<int>{1, 2}));
    EXPECT_TRUE(a11y(options->card(2))->state().checked);
    a11y(nav)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(navClicks, 4);
}

// The delegates paint what the model answers; the table's cells read the same.
TEST(Accessibility, ResultsTableCellsReadWhatTheDelegatesPaint) {
    // The identity item carries its subtitle twice: under SubtitleRole for the delegate to paint,
    // and under AccessibleDescriptionRole for the cell to read.
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({"Device", "Vendor"});
    auto* identity = new QStandardItem(QStringLiteral("Living room TV"));
    identity->setData(QStringLiteral("192.168.1.20"), SubtitleRole);
    identity->setData(QStringLiteral("192.168.1.20"), Qt::AccessibleDescriptionRole);
    model.setItem(0, 0, identity);
    model.setItem(0, 1, new QStandardItem(QStringLiteral("Acme")));
    QTableView view;
    view.setHorizontalHeader(new CardHeaderView(&view));
    view.setItemDelegateForColumn(0, new IdentityDelegate(&view));
    view.setModel(&model);
    view.resize(500, 200);
    view.show();

    QAccessibleTableInterface* table = a11y(&view)->tableInterface();
    ASSERT_NE(table, nullptr);
    QAccessibleInterface* cell = table->cellAt(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Living room TV"));
    EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("192.168.1.20"));
    QStringList headers;
    // The header sections are found among the view's direct accessible children by their
    // ColumnHeader role, with CardHeaderView in place of the stock header.
    for (int i = 0; i < a11y(&view)->childCount(); ++i) {
        QAccessibleInterface* child = a11y(&view)->child(i);
        if (child->role() == QAccessible::ColumnHeader) headers << child->text(QAccessible::Name);
    }
    EXPECT_EQ(headers, (QStringList{"Device", "Vendor"}));
    EXPECT_EQ(table->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("Acme"));
}

}  // namespace
}  // namespace qv::ui
