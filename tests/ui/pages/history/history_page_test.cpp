/*
 * Tests the history page inside a shown window whose clock and zone are fixed. Each test saves
 * entries into the history store, or writes raw stored text, then shows the page and waits for its
 * background read to finish. It then checks the snapshot cards, heading, subnet line and devices
 * table, along with the clear, copy, details, row-menu and keyboard paths. The fixture helpers
 * handle the order these checks need: showHistory waits for refreshing() to end before anything
 * reads the cards, and closeDetails and the menu loop flush deferred deletes so later lookups see
 * no stale widgets. Clearing finishes in the background, so its tests poll for the empty state or
 * an error.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimeZone>

#include <filesystem>
#include <tuple>

#include "history/codec.h"
#include "history/history.h"
#include "settings/settings.h"
#include "ui/delegates/table_roles.h"
#include "ui/dialogs/device_details_dialog.h"
#include "ui/pages/history/history_devices_model.h"
#include "ui/pages/history/history_page.h"
#include "ui/pages/history/history_row_menu.h"
#include "ui/pages/overview/scan_status_line.h"
#include "ui/pages/history/snapshot_item.h"
#include "ui/widgets/menu_row.h"
#include "ui/widgets/popup_menu.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/toast.h"
#include "ui/window/background.h"
#include "ui/window/row_actions.h"
#include "ui/window/window_fixture.h"
#include "ui/pages/history/saved_device.h"

namespace qv::ui {
namespace {

using namespace std::chrono_literals;
using testing::savedDevice;

// Every entry gets the same time, 09:07 UTC on one fixed day. Under fixedClock's zone, one hour
// ahead, that reads as 10:07. The page's now is 08:00 UTC the next day, so the list shows
// "Yesterday, 10:07".
history::Entry entry(std::string subnet, std::vector<history::Device> devices, std::string network = {}) {
    history::Entry e;
    // Building the time from sys_days makes it a UTC instant, so the expectations do not depend on
    // the machine's own zone.
    e.Time = Timestamp(std::chrono::sys_days(std::chrono::year(2026) / 3 / 5)) + 9h + 7min;
    e.Subnet = std::move(subnet);
    e.Network = std::move(network);
    e.Devices = std::move(devices);
    return e;
}

// The page reads its times as of 08:00 UTC the day after the saved scans,
// in a zone an hour ahead of UTC: whatever the machine's clock and zone.
HistoryClock fixedClock() {
    // Now is 08:00 UTC, which is 09:00 in the +1 zone. The 10:07 local saves from the day before
    // therefore land on the previous calendar date, not within the last 24 hours.
    return {.now = [] { return Timestamp(std::chrono::sys_days(std::chrono::year(2026) / 3 / 6)) + 8h; },
            .zone = QTimeZone(3600)};
}

class HistoryPageTest : public testing::WindowTest {
protected:
    // The clock has to be in the deps before openShown, because the window and its history page
    // are built from them.
    void SetUp() override {
        WindowDeps deps;
        deps.historyClock = fixedClock();
        openShown(std::move(deps));
    }

    // A store read or clear started by a test can still be running when the test ends, so
    // endBackgroundWork runs in every teardown.
    void TearDown() override { endBackgroundWork(); }

    HistoryPage& page() { return *dynamic_cast<HistoryPage*>(c().historyPage); }

    // Shows the page once it has read the store.
    void showHistory() {
        // showHistoryPage returns before the store is read (see
        // ShowingThePageDoesNotWaitForTheStore). Reading cards or rows before refreshing() turns
        // false would see an empty page.
        c().showHistoryPage();
        ASSERT_TRUE(testing::waitUntil([&] { return !page().refreshing(); }));
    }

    // Saves entries oldest first, so that the store lists them in reverse.
    void save(std::initializer_list<history::Entry> entries) {
        // Saving is one Add per entry in the order given, and each must succeed. The store lists
        // the last one saved first, so it becomes card 0.
        for (const history::Entry& e : entries) ASSERT_TRUE(c().history->Add(e).has_value());
    }

    template <typename T>
    T* only() {
        // Returns the single widget of type T under the window, or null when there are none or
        // several. One helper can then check both that exactly one dialog or menu opened and that
        // nothing opened.
        const auto found = window_->findChildren<T*>();
        return found.size() == 1 ? found.front() : nullptr;
    }

    std::vector<bool> selectedFlags() {
        std::vector<bool> flags;
        // Flags come in card order, newest first. For example, {false, false, true} means the
        // oldest of three saved scans is selected.
        for (const HistorySnapshotItem* item : page().snapshotItems()) flags.push_back(item->isSelected());
        return flags;
    }

    bool showsEmptyState() {
        // All five conditions must hold together. A page that shows the empty-state widget but
        // still keeps rows in its model, or leaves Clear enabled, does not count as empty.
        return page().emptyState()->isVisibleTo(&page()) && !page().detailPanel()->isVisibleTo(&page()) &&
               !page().clearButton()->isEnabled() && page().snapshotItems().empty() &&
               page().model()->rowCount() == 0;
    }

    // An empty string when no toast exists, so a missing toast never matches an expected message.
    QString toast() { return c().toast ? c().toast->label()->text() : QString(); }

    void activate() {
        // Keyboard tests need the window active; otherwise setFocus and key clicks may not reach
        // the cards or the table.
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // The headline of the one open details dialog, which is then closed; empty
    // when none or more than one is open.
    QString closeDetails() {
        const auto open = window_->findChildren<DeviceDetailsDialog*>();
        // Every open dialog is rejected, even when more than one opened, so none carries over into
        // the next check.
        for (DeviceDetailsDialog* d : open) d->reject();
        // The headline is read before the deferred deletes are flushed, while the dialog objects
        // are still alive.
        const QString headline = open.size() == 1 ? open.front()->headline()->text() : QString();
        // Flushing DeferredDelete lets a later only<DeviceDetailsDialog>() return null once the
        // dialogs are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return headline;
    }

    std::vector<std::filesystem::path> damagedCopies() {
        std::vector<std::filesystem::path> copies;
        for (const auto& file : std::filesystem::directory_iterator(dir_.path().toStdString()))
            if (file.path().filename().string().starts_with("history-damaged-")) copies.push_back(file.path());
        // Collects the files named "history-damaged-…" in the fixture's folder. These are the
        // copies of unreadable stored history that a clear keeps aside.
        return copies;
    }
};

// Saved entries that read, followed by one that does not.
std::string partlyDamaged(const std::vector<history::Entry>& readable) {
    // Encodes the readable entries, drops the array's closing bracket, then appends one object
    // whose time and subnet have the wrong form before closing the array again. The text still
    // parses as a list, but its last entry cannot be read. This relies on the encoding ending in
    // ']' and on at least one entry being given.
    const std::string good = history::encodeEntries(readable);
    return good.substr(0, good.size() - 1) + R"j(,{"time":"yesterday","subnet":7}])j";
}

TEST_F(HistoryPageTest, WithoutSavedScansShowsTheEmptyState) {
    showHistory();
    EXPECT_TRUE(showsEmptyState());
}

TEST_F(HistoryPageTest, DamagedStoredHistoryReadsAsEmptyAndKeepsItsText) {
    // This text is not valid JSON at all, unlike partlyDamaged's output.
    const std::string damaged = R"([{"time":"yesterday","subnet":7}, not json)";
    ASSERT_TRUE(prefs()->SetText(history::historyKey, damaged).has_value());
    showHistory();
    EXPECT_TRUE(showsEmptyState());
    // Showing the page must not rewrite or drop the stored text it could not read.
    EXPECT_EQ(prefs()->Text(history::historyKey), damaged);
}

TEST_F(HistoryPageTest, ShowsTheNewestSnapshotWithItsDevices) {
    // The named-network entry is saved second, so it is the newest card, index 0, and is selected
    // when the page opens.
    save({entry("10.0.0.0/24", {savedDevice("10.0.0.2", "00:1b:63:00:00:02")}),
          entry("192.168.1.23/24", {savedDevice("192.168.1.1", "00:1b:63:00:00:01", "router")}, "Home Wi-Fi")});
    showHistory();
    ASSERT_EQ(page().snapshotItems().size(), 2u);
    EXPECT_TRUE(page().detailPanel()->isVisibleTo(&page()));
    EXPECT_TRUE(page().clearButton()->isEnabled());
    const HistorySnapshotItem* newest = page().snapshotItems()[0];
    EXPECT_EQ(newest->subnet(), "192.168.1.23/24");
    // The caption counts the entry's devices and adds how the scan ended; a single device gives
    // the singular "device".
    EXPECT_EQ(newest->caption(), "1 device · Completed");
    EXPECT_EQ(newest->label(), "Yesterday, 10:07");
    EXPECT_EQ(page().heading()->text(), "Yesterday at 10:07");
    // When a network name is saved, the subnet line puts it before the subnet, separated by two
    // spaces, a bar and two spaces.
    EXPECT_EQ(page().subnetLine()->text(), "Home Wi-Fi  |  192.168.1.23/24");
    EXPECT_EQ(page().model()->index(0, HistoryDevicesModel::historyColDevice).data().toString(), "router");

    // A card reads as one selectable item with its texts.
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(page().snapshotItems()[1]);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::RadioButton);
    EXPECT_EQ(card->text(QAccessible::Name), page().snapshotItems()[1]->label());
    EXPECT_EQ(card->text(QAccessible::Description), "10.0.0.0/24, 1 device · Completed");
    // Card 1 starts unchecked because card 0 is the one selected on opening. Clicking it makes it
    // both checked and selected to assistive tools.
    EXPECT_FALSE(card->state().checked);
    page().snapshotItems()[1]->click();
    EXPECT_TRUE(card->state().checked);
    EXPECT_TRUE(card->state().selected);
    page().snapshotItems()[1]->setAccessibleName(QStringLiteral("Office scan"));
    EXPECT_EQ(card->text(QAccessible::Name), "Office scan") << "a name the page gives wins";
    // Selecting card 1 also switched the details. Its entry has no network name, so the line is
    // the subnet alone.
    EXPECT_EQ(page().subnetLine()->text(), "10.0.0.0/24");
}

// A long history is decoded on a background thread: showing the page
// returns at once and the saved scans follow.
TEST_F(HistoryPageTest, ShowingThePageDoesNotWaitForTheStore) {
    save({entry("10.0.0.0/24", {savedDevice("10.0.0.2", "00:1b:63:00:00:02")})});
    c().showHistoryPage();
    // Checked right after the call returns: the read is still running and no cards have been built
    // yet.
    EXPECT_TRUE(page().refreshing());
    EXPECT_TRUE(page().snapshotItems().empty());
    ASSERT_TRUE(testing::waitUntil([&] { return !page().refreshing(); }));
    EXPECT_EQ(page().snapshotItems().size(), 1u);
    EXPECT_EQ(page().model()->rowCount(), 1);
}

TEST_F(HistoryPageTest, TheDefaultWindowShowsEveryColumnOfTheTable) {
    // The offscreen screen is narrower than a desktop: the fit to it has run.
    window_->resize(1120, 660);
    // A 253-character device name would widen the device column past the viewport if the columns
    // did not fit to the window's width.
    save({entry("192.168.1.23/24", {savedDevice("192.168.1.1", "00:1b:63:00:00:01", std::string(253, 'n'))})});
    showHistory();
    // Lets the pending layout and column-fit work run before any widths are measured.
    QCoreApplication::processEvents();
    QTableView* table = page().table();
    // The arrow column is the last one. If its right edge lies inside the viewport and the scroll
    // bar has no range, every column is fully visible.
    const int arrow = HistoryDevicesModel::kColumns - 1;
    EXPECT_LE(table->columnViewportPosition(arrow) + table->columnWidth(arrow), table->viewport()->width());
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
}

TEST_F(HistoryPageTest, SelectionStaysWhileValidAndFallsBackToTheFirst) {
    const auto e = [](const char* subnet) { return entry(subnet, {}); };
    save({e("10.0.3.0/24"), e("10.0.2.0/24"), e("10.0.1.0/24")});
    showHistory();
    // Selects the oldest of the three cards, index 2.
    page().snapshotItems()[2]->click();
    EXPECT_EQ(selectedFlags(), (std::vector<bool>{false, false, true}));

    c().showOverviewPage();
    // The rebuild creates new card widgets. Index 2 is selected again and still shows the oldest
    // scan, because the saved list is unchanged.
    showHistory();  // rebuilt from the store
    EXPECT_EQ(page().selectedIndex(), 2);
    EXPECT_EQ(selectedFlags(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(page().subnetLine()->text(), "10.0.3.0/24");

    // Up and Down on a focused card move the selection along the list.
    activate();
    // Up on card 2 moves both the selection and the focus to card 1; Down moves them back.
    page().snapshotItems()[2]->setFocus();
    QTest::keyClick(page().snapshotItems()[2], Qt::Key_Up);
    EXPECT_EQ(page().selectedIndex(), 1);
    EXPECT_TRUE(page().snapshotItems()[1]->hasFocus());
    QTest::keyClick(page().snapshotItems()[1], Qt::Key_Down);
    EXPECT_EQ(page().selectedIndex(), 2);

    // answer is the reply given to the confirmation question, and true accepts the clear. The
    // clear is written in the background, hence the wait of up to five seconds for the empty
    // state.
    answer = true;
    page().clearButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsEmptyState(); }, 5000));
    save({e("10.0.9.0/24")});
    showHistory();
    // After the clear and one new save there is one card. The old index 2 is out of range, so the
    // selection falls back to index 0.
    EXPECT_EQ(page().selectedIndex(), 0);
    EXPECT_EQ(selectedFlags(), std::vector<bool>{true});
    EXPECT_EQ(page().subnetLine()->text(), "10.0.9.0/24");
}

// A save while the page is open puts its scan at the top: the selection, the
// details and the focus stay with the scan the user was reading.
TEST_F(HistoryPageTest, ASaveWhileShownKeepsTheSelectedScanAndItsFocus) {
    const auto e = [](const char* subnet) { return entry(subnet, {}); };
    save({e("10.0.2.0/24"), e("10.0.1.0/24")});
    showHistory();
    activate();
    page().snapshotItems()[1]->click();
    page().snapshotItems()[1]->setFocus();
    // The new save becomes card 0, which shifts the scan being read from index 1 to index 2.
    save({e("10.0.3.0/24")});
    c().refreshHistoryIfShown();
    ASSERT_TRUE(testing::waitUntil([&] { return !page().refreshing(); }));
    ASSERT_EQ(page().snapshotItems().size(), 3u);
    // The expectation is index 2, the same scan as before. Index 1 now holds a different scan.
    EXPECT_EQ(selectedFlags(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(page().subnetLine()->text(), "10.0.2.0/24");
    EXPECT_EQ(page().snapshotItems()[2]->subnet(), "10.0.2.0/24");
    EXPECT_TRUE(page().snapshotItems()[2]->hasFocus());
}

TEST_F(HistoryPageTest, ClearingAsksFirstAndKeepsTheCurrentScan) {
    save({entry("10.0.0.0/24", {savedDevice("10.0.0.2", "00:1b:63:00:00:02")})});
    rows::Row current;
    current.IP = "10.0.0.7";
    // A row from the current scan, so the test can check that clearing the history leaves it
    // untouched.
    c().rows.push_back(std::make_unique<rows::Row>(current));
    showHistory();

    // Declining the question must leave both the store and the cards as they were, after exactly
    // one question has been asked.
    answer = false;
    page().clearButton()->click();
    EXPECT_EQ(questions, QStringList{"Clear saved scan history? | All locally saved scans will be removed. Current "
                                     "scan results are kept."});
    EXPECT_EQ(c().history->All().size(), 1u);
    EXPECT_EQ(page().snapshotItems().size(), 1u);

    answer = true;
    page().clearButton()->click();
    // Checked right after the accepted click: the cards stay until the background write of the
    // clear has finished.
    EXPECT_EQ(page().snapshotItems().size(), 1u) << "the list stays until the clear is written";
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsEmptyState(); }, 5000));
    EXPECT_TRUE(c().history->All().empty());
    // A successful clear leaves the stored history text empty, and no error dialog is raised.
    EXPECT_TRUE(prefs()->Text(history::historyKey).empty());
    EXPECT_EQ(c().rows.size(), 1u);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(HistoryPageTest, PartlyDamagedHistoryShowsWhatReadsAndClearingKeepsTheRestAside) {
    const std::string stored = partlyDamaged({entry("10.0.0.0/24", {savedDevice("10.0.0.2", "00:1b:63:00:00:02")})});
    ASSERT_TRUE(prefs()->SetText(history::historyKey, stored).has_value());
    showHistory();
    ASSERT_EQ(page().snapshotItems().size(), 1u);
    // Only the entry that decodes becomes a card; the unreadable object is left out of the list.
    EXPECT_EQ(page().subnetLine()->text(), "10.0.0.0/24");
    EXPECT_EQ(page().model()->rowCount(), 1);

    answer = true;
    page().clearButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsEmptyState(); }, 5000));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    const auto copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    QFile copy(QString::fromStdString(copies[0].string()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The damaged copy holds the full stored text byte for byte, including the entry that could be
    // read.
    EXPECT_EQ(copy.readAll().toStdString(), stored);
}

TEST_F(HistoryPageTest, ClearingThatCannotBeStoredSaysSoAndKeepsTheList) {
    const history::Entry saved = entry("10.0.0.0/24", {});
    const struct {
        std::string stored;
        // Each case expects a different error cause, depending on whether the stored text is fully
        // readable or partly damaged.
        const char* cause;  // where the error begins after the dialog's title
    } cases[] = {
        {history::encodeEntries({saved}), "history: the scan history was not cleared: settings: "},
        {partlyDamaged({saved}), "history: the scan history was not cleared: cannot keep the damaged scan history "},
    };
    for (const auto& t : cases) {
        // The previous iteration left a plain file where the folder was and then removed it, so
        // the folder is recreated before storing.
        ASSERT_TRUE(QDir().mkpath(dir_.path()));
        ASSERT_TRUE(prefs()->SetText(history::historyKey, t.stored).has_value());
        showHistory();
        // A file where the preference file's folder was: nothing can be written there.
        ASSERT_TRUE(QDir(dir_.path()).removeRecursively());
        // Once a plain file stands at the folder's path, neither the cleared history nor a damaged
        // copy can be written there.
        QFile blocker(dir_.path());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Emptied before the click, so the single expected error comes from this clear alone.
        errors.clear();
        answer = true;
        page().clearButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 5000));
        ASSERT_EQ(errors.size(), 1);
        // An error's text is its title, a bar, then the message. Only the beginning of the cause
        // is fixed.
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("History not cleared | ") + t.cause)) << errors[0].toStdString();
        // After a failed clear the stored text is unchanged and all cards remain.
        EXPECT_EQ(prefs()->Text(history::historyKey), t.stored);
        EXPECT_EQ(page().snapshotItems().size(), 1u);
        blocker.remove();
    }
}

TEST_F(HistoryPageTest, CopyResultsPutsEveryDeviceOnTheClipboard) {
    save({entry("10.0.1.0/24", {}),
          entry("10.0.0.0/24", {savedDevice("10.0.0.2", "00:1b:63:00:00:02", "laptop"), savedDevice("10.0.0.3", "00:1b:63:00:00:03")})});
    showHistory();
    page().copyButton()->click();
    // One line per device, joined with a line feed: address, MAC, then name if present, then "(not
    // enriched)" after a bar.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "10.0.0.2  00:1b:63:00:00:02  laptop  |  (not enriched)\n10.0.0.3  00:1b:63:00:00:03  |  (not enriched)");
    EXPECT_EQ(toast(), "2 devices copied to clipboard.");

    // Index 1 is the device-less entry that was saved first, so copying gives an empty clipboard
    // and a count of zero.
    page().select(1);
    page().copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_EQ(toast(), "0 devices copied to clipboard.");
}

TEST_F(HistoryPageTest, KeyboardAndPointerOpenDetailsAndTheRowMenu) {
    save({entry("10.0.0.0/24", {savedDevice("10.0.0.2", "00:1b:63:00:00:02", "printer"), savedDevice("10.0.0.3", "00:1b:63:00:00:03", "nas"),
                                savedDevice("10.0.0.4", "00:1b:63:00:00:04", "camera")})});
    showHistory();
    QTableView* table = page().table();
    table->setFocus();
    // Return on the current row opens that row's details, here row 1.
    table->setCurrentIndex(page().model()->index(1, HistoryDevicesModel::historyColMAC));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(closeDetails(), "nas");

    // A double click on any cell opens the row's details, a single click only on the arrow.
    const auto cell = [&](int row, int column) {
        // Uses the centre of a cell's visual rect as the point, in viewport coordinates.
        return table->visualRect(page().model()->index(row, column)).center();
    };
    // As the window system sends it: press, release, double click, release.
    const QPoint onRow2 = cell(2, HistoryDevicesModel::historyColMAC);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onRow2);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, onRow2);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, onRow2);
    EXPECT_EQ(closeDetails(), "camera");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(0, HistoryDevicesModel::historyColArrow));
    EXPECT_EQ(closeDetails(), "printer");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(0, HistoryDevicesModel::historyColMAC));
    // A single click on a non-arrow cell only selects, so no dialog opens.
    EXPECT_EQ(only<DeviceDetailsDialog>(), nullptr);

    // The menu key opens the current row's menu; a secondary click that of the
    // row under the pointer, whether the table or its viewport gets it.
    table->setCurrentIndex(page().model()->index(1, HistoryDevicesModel::historyColMAC));
    // A point on row 1 used for the two mouse cases. The menu-key case relies on row 1 having been
    // made current just above.
    const QPoint onRow1 = cell(1, HistoryDevicesModel::historyColVendor);
    const struct {
        const char* name;
        QContextMenuEvent event;
        QWidget* receiver;
    } menus[] = {
        {"menu key", {QContextMenuEvent::Keyboard, QPoint(), table->mapToGlobal(QPoint())}, table},
        {"click on the viewport", {QContextMenuEvent::Mouse, onRow1, table->viewport()->mapToGlobal(onRow1)},
         table->viewport()},
        {"click on the table",
         {QContextMenuEvent::Mouse, table->viewport()->mapTo(table, onRow1), table->viewport()->mapToGlobal(onRow1)},
         table},
    };
    for (const auto& m : menus) {
        // The array is const, and sendEvent needs a mutable event, so a fresh copy is built from
        // the stored one for each send.
        QContextMenuEvent event(m.event.reason(), m.event.pos(), m.event.globalPos());
        QCoreApplication::sendEvent(m.receiver, &event);
        PopupMenu* menu = only<PopupMenu>();
        ASSERT_NE(menu, nullptr) << m.name;
        // The popup has six rows, and row 1 copies the IP. Each of the three ways of opening must
        // target row 1, whose address ends in .3.
        ASSERT_EQ(menu->rows().size(), 6u) << m.name;
        menu->rows()[1]->activate();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "10.0.0.3") << m.name;
        EXPECT_EQ(toast(), "Copy IP address copied to clipboard.") << m.name;
        // The activated menu goes away through a deferred delete. Flushing it lets the next
        // iteration's only<PopupMenu>() find the new menu alone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(only<PopupMenu>(), nullptr) << m.name;
    }

    // A secondary click below the last row opens nothing.
    const QPoint blank(10, table->viewport()->height() - 5);
    // Five pixels above the viewport's bottom edge lies below the three rows. The test asserts
    // this before relying on it.
    ASSERT_FALSE(table->indexAt(blank).isValid());
    QContextMenuEvent click(QContextMenuEvent::Mouse, blank, table->viewport()->mapToGlobal(blank));
    QCoreApplication::sendEvent(table->viewport(), &click);
    EXPECT_EQ(only<PopupMenu>(), nullptr);
}

// Tab reaches the snapshot list once, at the selected card, and the table
// once, not cell by cell.
TEST_F(HistoryPageTest, TabVisitsTheSelectedCardOnceAndLeavesTheTable) {
    const auto e = [](const char* subnet) { return entry(subnet, {savedDevice("10.0.0.2", "00:1b:63:00:00:02")}); };
    save({e("10.0.3.0/24"), e("10.0.2.0/24"), e("10.0.1.0/24")});
    showHistory();
    // Card 1 is selected, then the page is rebuilt, so the tab stop has to follow the selection
    // onto the new card widgets.
    page().select(1);
    c().showOverviewPage();
    showHistory();  // the cards are new
    activate();
    // Starting from Clear, one Tab lands on the selected card only, skipping the other cards.
    page().clearButton()->setFocus(Qt::TabFocusReason);
    const std::vector<QWidget*> order = {page().snapshotItems()[1], page().copyButton(), page().table()};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // One Tab from the table leaves both the table and every card, instead of moving cell by cell.
    EXPECT_NE(QApplication::focusWidget(), page().table());
    const auto& items = page().snapshotItems();
    EXPECT_EQ(std::find(items.begin(), items.end(), QApplication::focusWidget()), items.end());

    // Shift+Tab goes back the same way.
    page().copyButton()->setFocus(Qt::TabFocusReason);
    // Shift+Tab from Copy returns to the selected card and not to another card.
    QTest::keyClick(page().copyButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), page().snapshotItems()[1]);
}

TEST_F(HistoryPageTest, RowMenuItemsFollowTheSavedValues) {
    history::Device bare = savedDevice("", "00:1b:63:00:00:02");
    history::Device full = savedDevice("10.0.0.3", "00:1b:63:00:00:03", "nas");
    full.Enriched = true;
    full.Organization = "Synology Inc.";
    full.Notes = "Backups";
    history::Device notEnriched = full;
    notEnriched.Enriched = false;
    const struct {
        const char* name;
        history::Device device;
        // Indexes 0 to 4 of the menu are copy items and index 6 is "View on"; index 5 is a
        // separator and is left out of the comparison.
        std::vector<bool> disabled;  // the five copies, then "View on"
    } cases[] = {
        {"only a MAC", bare, {false, true, true, true, true, false}},
        {"everything", full, {false, false, false, false, false, false}},
        {"an organisation that was never looked up", notEnriched, {false, false, false, true, false, false}},
        {"no MAC", savedDevice("10.0.0.4", ""), {true, false, true, true, true, true}},
    };
    for (const auto& t : cases) {
        // An empty second argument yields all seven entries. For example, a device with only a MAC
        // has its four other copies disabled while MAC copy and "View on" stay enabled.
        const std::vector<MenuEntry> menu = buildHistoryRowMenu(c(), "", t.device);
        ASSERT_EQ(menu.size(), 7u) << t.name;
        EXPECT_TRUE(menu[5].Separator);
        std::vector<bool> disabled;
        // Reads the disabled flags at the six non-separator indexes, in the same order as the
        // expected vector.
        for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 6u}) disabled.push_back(menu[i].Disabled);
        EXPECT_EQ(disabled, t.disabled) << t.name;
    }

    const std::vector<MenuEntry> menu = buildHistoryRowMenu(c(), "", full);
    EXPECT_EQ(menu[6].Label, "View on quorvalan.com");
    // Running the link action opens the lookup page built from the device's MAC. opened records
    // the URL instead of launching it.
    menu[6].Action();
    EXPECT_EQ(opened, QStringList{"https://quorvalan.com/lookup/00:1b:63:00:00:03"});
    // A service of the user's own serves no pages: no item links to one.
    const std::vector<MenuEntry> own = buildHistoryRowMenu(c(), "http://127.0.0.1:9", full);
    ASSERT_EQ(own.size(), 5u);
    EXPECT_EQ(own.back().Label, "Copy notes");
}

// A saved hint shows where the scan's own page showed it: heading a device
// that has no host name, else beside the address.
TEST_F(HistoryPageTest, ASavedHintShowsWhereTheScanShowedIt) {
    history::Device speaker = savedDevice("10.0.0.25", "f4:f5:d8:3e:60:25");
    speaker.LocalHint = "Bedroom Speaker";
    speaker.Enriched = true;
    speaker.Organization = "Google, Inc.";
    history::Device printer = savedDevice("10.0.0.14", "00:80:77:3b:9c:14", "office-printer.lan");
    printer.LocalHint = "HL-L2350DW series";
    history::Device self = savedDevice("10.0.0.10", "02:71:76:00:00:0a");
    self.LocalHint = "This device";
    save({entry("10.0.0.0/24", {self, speaker, printer})});
    showHistory();
    const auto cell = [&](int row, int role) {
        return page().model()->index(row, HistoryDevicesModel::historyColDevice).data(role).toString();
    };
    // Traces for each row. The "This device" hint shows nowhere, leaving the IP in both places.
    // The speaker has no host name, so its hint becomes the title and its IP the subtitle. The
    // printer has a host name, so the hint follows the IP after a middle dot.
    const std::tuple<QString, QString> shown[] = {
        {"10.0.0.10", "10.0.0.10"},
        {"Bedroom Speaker", "10.0.0.25"},
        {"office-printer.lan", QStringLiteral("10.0.0.14 · HL-L2350DW series")},
    };
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(std::tuple(cell(row, Qt::DisplayRole), cell(row, SubtitleRole)), shown[row]) << row;
        // Assistive tools read the same subtitle through the accessible description.
        EXPECT_EQ(cell(row, Qt::AccessibleDescriptionRole), cell(row, SubtitleRole)) << row;
    }
    showHistoryDeviceDetails(c(), speaker);
    // The details dialog heads with the hint too, for a device without a host name.
    EXPECT_EQ(closeDetails(), "Bedroom Speaker");
}

}  // namespace
}  // namespace qv::ui
