/*
 * Tests the main window the fixture builds: its opening size and page, the size clamp against the
 * screen's work area, restoring the stored size and theme, sidebar and menu navigation, keyboard
 * shortcuts, the About dialog's registry line, and closing. Closing stores the size, and it asks
 * first only while a scan runs. The fixture records controller hooks such as confirm, inform and
 * openURL, so tests read the questions, notices and opened lists instead of real dialogs. Several
 * tests start a scan from the fixture's empty scripted source and wait for the scanning flag to
 * drop before going on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "settings/settings.h"
#include "theme/brand.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/pages/overview/overview_page.h"
#include "ui/widgets/sidebar_nav_button.h"
#include "ui/widgets/themed_text.h"
#include "ui/window/work_area.h"
#include "ui/window/window_fixture.h"
#include "vendordb/installed.h"

namespace qv::ui {
namespace {

using testing::WindowTest;

// Each dimension is taken alone: the smaller of current and available, then raised to the minimum.
// Tracing the last case, width 800 fits in 1920 but rises to the minimum 900, while height 1200
// shrinks to 1040. The third case shows the minimum wins even past the work area.
TEST(ClampToWorkArea, ShrinksOnlyWhatDoesNotFitAndNeverBelowTheMinimum) {
    struct Case {
        QSize current, available, minimum, expected;
    };
    const Case cases[] = {
        {{1120, 660}, {1366, 728}, {700, 500}, {1120, 660}},
        {{1120, 660}, {1024, 600}, {700, 500}, {1024, 600}},
        {{1120, 660}, {1024, 600}, {1050, 620}, {1050, 620}},
        {{1800, 1200}, {1920, 1040}, {700, 500}, {1800, 1040}},
        {{800, 1200}, {1920, 1040}, {900, 500}, {900, 1040}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(clampToWorkArea(k.current, k.available, k.minimum), k.expected)
            << k.current.width() << "x" << k.current.height() << " in " << k.available.width() << "x"
            << k.available.height();
    }
}

TEST_F(WindowTest, OpensWithTitleDefaultSizeAndTheOverviewPage) {
    MainWindow& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quorvalan Scanner"));
    EXPECT_EQ(w.size(), QSize(1120, 660));
    EXPECT_FALSE(w.isVisible()) << "the caller shows it";
    EXPECT_EQ(c().pageStack->currentWidget(), c().overviewPage);
    EXPECT_TRUE(c().overviewNav->isActive());
    EXPECT_FALSE(c().updateBanner->isVisibleTo(&w));
    EXPECT_EQ(c().sidebarStatusHeading->text(), QStringLiteral("Not signed in"));
    EXPECT_EQ(c().sidebarStatusDetail->text(), QStringLiteral("Connect a key for vendor lookups"));
}

// Whether `button` is as wide as its style asks for its icon, text and
// padding in the button's own font, and its label no wider than the button;
// `why` says what was missing. The style centres the label and lets it run
// into the padding, so a button cut below its size hint shows a clipped text.
bool labelFits(const QPushButton& button, std::string& why) {
    // TextShowMnemonic measures the text as drawn, without the mnemonic ampersand, and an icon
    // adds its own width plus a 4 px gap.
    int label = button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
    if (!button.icon().isNull()) label += button.iconSize().width() + 4;
    const int hint = button.sizeHint().width();
    // Both conditions must hold: a 100 px button whose hint is 110 px fails even if its text needs
    // only 90.
    if (button.width() >= hint && button.width() >= label) return true;
    why = QStringLiteral("\"%1\" is %2 px wide, its size hint %3 px, its icon and text %4 px")
              .arg(button.text())
              .arg(button.width())
              .arg(hint)
              .arg(label)
              .toStdString();
    return false;
}

// A button's text changes with the scan ("Stop scan", then "Scan network"
// again), so the overview is checked before, during and after one.
TEST_F(WindowTest, EveryButtonShowsItsWholeTextAtTheDefaultSize) {
    const auto visibleButtons = [&] {
        std::vector<const QPushButton*> shown;
        // Hidden and text-less buttons are left out, since only a shown label can be clipped.
        for (const QPushButton* button : window_->findChildren<QPushButton*>())
            if (button->isVisible() && !button->text().isEmpty()) shown.push_back(button);
        return shown;
    };
    const auto checkVisibleButtons = [&](const std::string& where) {
        // A new text or font asks for its width one parent layout per turn of
        // the event loop: give the layouts time to settle, then say what does not fit.
        std::string why;
        (void)QTest::qWaitFor(
            [&] { return std::ranges::all_of(visibleButtons(), [&](const QPushButton* b) { return labelFits(*b, why); }); },
            2000);
        // The wait's result is ignored, so the loop below reports every button that still does not
        // fit once the layouts have settled.
        const auto shown = visibleButtons();
        EXPECT_FALSE(shown.empty()) << where;
        for (const QPushButton* button : shown) EXPECT_TRUE(labelFits(*button, why)) << why << " on " << where;
    };
    // Each theme variant may change fonts and padding, so the whole round runs once per variant on
    // a fresh window.
    for (const bool dark : {false, true}) {
        theme::applyVariant(*qApp, dark ? theme::Variant::Dark : theme::Variant::Light);
        const std::string variant = dark ? " (dark)" : " (light)";
        openShown();
        checkVisibleButtons("the overview before a scan" + variant);
        c().onScan();
        EXPECT_TRUE(c().scanning);
        checkVisibleButtons("the overview while scanning" + variant);
        // The fixture's scripted scan finishes by itself, and waitUntil allows up to 15 s for it.
        ASSERT_TRUE(testing::waitUntil([&] { return !c().scanning; }));
        checkVisibleButtons("the overview after a scan" + variant);
        // Pointers to members step through the other pages, and each page's object name labels any
        // failure.
        for (const auto show : {&Controller::showExtractPage, &Controller::showHistoryPage, &Controller::showSettingsPage}) {
            (c().*show)();
            checkVisibleButtons(c().pageStack->currentWidget()->objectName().toStdString() + variant);
        }
        // Dropping the window lets the next round open a new one under the other variant.
        window_.reset();
    }
    // The variant is process-wide, so it is put back to light for the tests that follow.
    theme::applyVariant(*qApp, theme::Variant::Light);
}

TEST_F(WindowTest, RestoresTheStoredSizeButNotBelowTheContentsMinimum) {
    settings::Store(prefs(), keys_).SetWindowSize(1300, 810).value();
    EXPECT_EQ(open().size(), QSize(1300, 810));

    window_.reset();
    settings::Store(prefs(), keys_).SetWindowSize(200, 100).value();
    MainWindow& small = open();
    // A stored 200x100 is below the minimum size hint, so each dimension is raised to the hint.
    // The next check confirms that the raise really happened.
    EXPECT_EQ(small.size(), small.minimumSizeHint().expandedTo(QSize(200, 100)));
    EXPECT_GT(small.minimumSizeHint().width(), 200);
}

TEST_F(WindowTest, FitsTheScreenOnceTheEventLoopRuns) {
    settings::Store(prefs(), keys_).SetWindowSize(3000, 2000).value();
    MainWindow& w = open();
    // Until the event loop runs, the stored size stands even if the screen is smaller. After show
    // and one pass of events, the size is clamped to the available geometry.
    EXPECT_EQ(w.size(), QSize(3000, 2000));
    w.show();
    QCoreApplication::processEvents();
    const QSize available = w.screen()->availableGeometry().size();
    EXPECT_EQ(w.size(), clampToWorkArea({3000, 2000}, available, w.minimumSizeHint()));
}

TEST_F(WindowTest, AppliesTheStoredTheme) {
    settings::Store(prefs(), keys_).SetTheme("dark").value();
    open();
    EXPECT_EQ(theme::currentVariant(), theme::Variant::Dark);
    window_.reset();
    settings::Store(prefs(), keys_).SetTheme("sepia").value();
    open();
    // An unknown theme name falls back to following the system.
    EXPECT_EQ(theme::currentVariant(), theme::Variant::System);
    // The variant outlives the window, so it is reset for later tests.
    theme::applyVariant(*qApp, theme::Variant::Light);
}

TEST_F(WindowTest, SidebarSwitchesPagesAndMarksTheActiveEntry) {
    open();
    int refreshes = 0;
    // Counts history reloads; the hook runs on every showing, even a second click on the page
    // already shown.
    c().historyRefresh = [&] { ++refreshes; };
    const auto onlyActive = [&](SidebarNavButton* active) {
        for (SidebarNavButton* nav : {c().overviewNav, c().historyNav, c().extractNav, c().settingsNav}) {
            EXPECT_EQ(nav->isActive(), nav == active) << nav->text().toStdString();
        }
    };
    c().historyNav->click();
    EXPECT_EQ(c().pageStack->currentWidget(), c().historyPage);
    onlyActive(c().historyNav);
    c().historyNav->click();
    EXPECT_EQ(refreshes, 2) << "each showing reloads the history";

    c().settingsNav->click();
    EXPECT_EQ(c().pageStack->currentWidget(), c().settingsPage);
    onlyActive(c().settingsNav);

    // Without a key, the registry on this computer extracts.
    c().extractNav->click();
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(c().pageStack->currentWidget(), c().extractPage);
    onlyActive(c().extractNav);

    c().overviewNav->click();
    EXPECT_EQ(c().pageStack->currentWidget(), c().overviewPage);
    onlyActive(c().overviewNav);
    // The stack keeps every page but shows only one, so the pages left behind are hidden.
    for (QWidget* page : {c().extractPage, c().historyPage, c().settingsPage}) EXPECT_TRUE(page->isHidden());
}

TEST_F(WindowTest, SidebarStatusFollowsTheStoredKey) {
    open();
    c().store->SetAPIKey("qv_live_key").value();
    // The test does not rely on storing the key alone; the explicit refresh redraws the sidebar
    // from the store.
    c().refreshSignInButton();
    EXPECT_EQ(c().sidebarStatusHeading->text(), QStringLiteral("API key configured"));
    EXPECT_EQ(c().sidebarStatusDetail->text(), QStringLiteral("Vendor intelligence available"));
}

QAction* findAction(QMenuBar* bar, const QString& menu, const QString& text) {
    // Returns the first item with this text under a top-level menu whose text matches, or nullptr
    // when none does.
    for (QAction* top : bar->actions()) {
        if (top->text() != menu) continue;
        for (QAction* item : top->menu()->actions()) {
            if (item->text() == text) return item;
        }
    }
    return nullptr;
}

TEST_F(WindowTest, MenuHoldsEveryItemInOrderWithItsShortcut) {
    MainWindow& w = open();
    const QList<QAction*> tops = w.menuBar()->actions();
    ASSERT_EQ(tops.size(), 2);
    const auto items = [](QAction* top) {
        QStringList out;
        for (QAction* a : top->menu()->actions()) {
            // A separator prints as a dash and every other item as its text and shortcut joined by
            // a bar, so an item without a shortcut ends in a bare bar.
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + QStringLiteral("|") + a->shortcut().toString());
        }
        return out;
    };
    EXPECT_EQ(tops[0]->text(), QStringLiteral("File"));
    EXPECT_EQ(items(tops[0]), (QStringList{
                                  "About|", "Settings…|Ctrl+,", "-", "Scan Network|Ctrl+R", "Sign In…|", "-",
                                  "Scan History…|Ctrl+Y", "Extract MACs from Text…|Ctrl+Shift+M",
                                  "Share Scan Results…|Ctrl+Shift+S", "Export as CSV…|Ctrl+E",
                                  "Export as JSON…|Ctrl+Shift+E", "Export as nftables set…|",
                                  "Export as Zeek annotation…|", "-", "Close Window|Ctrl+W"}));
    EXPECT_EQ(tops[1]->text(), QStringLiteral("Help"));
    EXPECT_EQ(items(tops[1]),
              (QStringList{"Documentation|", "Get an API key…|", "-", "Licenses|"}));
}

TEST_F(WindowTest, MenuItemsReachTheirOperations) {
    MainWindow& w = open();
    QStringList calls;
    // Both hooks are replaced, so sign-in and sharing only record that they were reached.
    c().onSignIn = [&] { calls << "sign in"; };
    c().onShareScan = [&] { calls << "share"; };
    int refreshes = 0;
    c().historyRefresh = [&] { ++refreshes; };
    const auto trigger = [&](const char* menu, const char* text) {
        QAction* item = findAction(w.menuBar(), QString::fromUtf8(menu), QString::fromUtf8(text));
        ASSERT_NE(item, nullptr) << text;
        item->trigger();
    };
    trigger("File", "Scan Network");
    EXPECT_TRUE(c().scanning);
    ASSERT_TRUE(testing::waitUntil([&] { return !c().scanning; }));
    trigger("File", "Sign In…");
    trigger("File", "Share Scan Results…");
    // The empty scripted scan leaves no rows, so each of the four exports ends in the same notice.
    trigger("File", "Export as CSV…");
    trigger("File", "Export as JSON…");
    trigger("File", "Export as nftables set…");
    trigger("File", "Export as Zeek annotation…");
    EXPECT_EQ(calls, (QStringList{"sign in", "share"}));
    EXPECT_EQ(notices, QStringList(4, QStringLiteral("Nothing to export"))) << "each export format, with no rows";

    trigger("File", "Settings…");
    EXPECT_EQ(c().pageStack->currentWidget(), c().settingsPage);
    trigger("File", "Scan History…");
    EXPECT_EQ(c().pageStack->currentWidget(), c().historyPage);
    // Showing history through the menu reloads it once.
    EXPECT_EQ(refreshes, 1);
    // Without a key the registry on this computer extracts: no notice.
    trigger("File", "Extract MACs from Text…");
    EXPECT_EQ(c().pageStack->currentWidget(), c().extractPage);
    // The count is still four, because extracting needs no key and raises no notice.
    EXPECT_EQ(notices.size(), 4);

    trigger("Help", "Documentation");
    trigger("Help", "Get an API key…");
    EXPECT_EQ(opened, (QStringList{"https://quorvalan.com/docs", "https://quorvalan.com/signup"}));

    // The two dialogs are modal: close each as soon as it is up.
    for (const char* item : {"About", "Licenses"}) {
        QString title;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr) << item;
            title = dialog->windowTitle();
            dialog->close();
        });
        trigger(std::string_view(item) == "About" ? "File" : "Help", item);
        EXPECT_EQ(title, std::string_view(item) == "About" ? QStringLiteral("About")
                                                           : QStringLiteral("Third-party licenses"));
    }

    w.show();
    trigger("File", "Close Window");
    EXPECT_FALSE(w.isVisible());
}

// Only a load tells whether the newest registry reads: About never shows the
// date of one that a failed refresh damaged and the load skips.
TEST_F(WindowTest, AboutNamesTheRegistryThatLoadedNotADamagedNewerOne) {
    // The registry state is per process. Once another test has loaded it, this one cannot see a
    // fresh load, so it skips.
    if (vendordb::localVendorsState() != vendordb::RegistryState::NotLoaded) {
        GTEST_SKIP() << "this process has loaded its registry already";
    }
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    for (const char* name : {"old", "new"}) {
        std::filesystem::create_directories(root / name);
        std::filesystem::copy(QV_TEST_IEEE_DATA, root / name);
    }
    // The older copy gets an update stamp, and the newer copy's file is emptied as if its download
    // had been cut short.
    std::ofstream(root / "old" / ".lastupdate", std::ios::trunc) << "1600000000\n";
    std::ofstream(root / "new" / "mam.txt", std::ios::trunc);  // a download cut short
    // The search list names the damaged newer copy first and the older one after it, separated by
    // a colon.
    setenv("QUORVALAN_SCANNER_IEEE_DATA", ((root / "new").string() + ":" + (root / "old").string()).c_str(), 1);
    open();
    // The dialog's own loop delivers the loaded state: look at it from there,
    // at most for 15 s, then close it.
    QStringList seen;
    QTimer poll;
    poll.setInterval(20);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        const auto* line = dialog->findChild<ThemedText*>(QStringLiteral("aboutRegistry"));
        // Once the line has left its reading state, its accessible name is recorded. While it
        // still reads, polling goes on until the 15 s deadline, after which the dialog closes with
        // nothing recorded.
        if (line && !line->text().startsWith(QStringLiteral("Reading"))) {
            seen << line->accessibleName();
        } else if (std::chrono::steady_clock::now() < until) {
            return;
        }
        poll.stop();
        dialog->close();
    });
    poll.start();
    // Blocks in the dialog's modal loop until the poll closes it.
    showAbout(c());
    // Restores the shared test data for later tests in this process.
    setenv("QUORVALAN_SCANNER_IEEE_DATA", QV_TEST_IEEE_DATA, 1);
    EXPECT_EQ(seen, QStringList{QStringLiteral("IEEE registry of 13 Sep 2020")});
}

TEST_F(WindowTest, ShortcutsTriggerTheirItems) {
    MainWindow& w = open();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(c().scanning);
    ASSERT_TRUE(testing::waitUntil([&] { return !c().scanning; }));
    // Ctrl+Shift+E is the JSON export, and with no rows it yields a single notice.
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(notices, QStringList{QStringLiteral("Nothing to export")});
    QTest::keyClick(&w, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(c().pageStack->currentWidget(), c().settingsPage);
    QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(WindowTest, ClosingStoresTheSizeWithoutAskingWhenIdle) {
    MainWindow& w = open();
    w.show();
    w.resize(1200, 700);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(questions.isEmpty());
    // Preferences are written in the background, so the stored size is read only after pending
    // writes finish. It comes back as floating point and is rounded.
    ASSERT_TRUE(prefs()->WaitForWrites(std::chrono::seconds(5)));
    const settings::StoredSize stored = settings::Store(prefs(), keys_).WindowSize();
    EXPECT_EQ(QSize(qRound(stored.Width), qRound(stored.Height)), QSize(1200, 700));
}

TEST_F(WindowTest, ClosingDuringAScanAsksFirst) {
    MainWindow& w = open();
    w.show();
    // The scanning flag is set by hand and the cancel is stubbed, so no real scan runs.
    c().scanning = true;
    int cancels = 0;
    c().scanCancel = [&] { ++cancels; };

    answer = false;
    // Declining keeps the window open and changes nothing: no cancel, no stop flag and no stored
    // size.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(questions, QStringList{QStringLiteral("Scan in progress | A scan is still running. Quit anyway?")});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(c().userStopped);
    EXPECT_FALSE(settings::Store(prefs(), keys_).WindowSize().Ok) << "declining stores nothing";

    answer = true;
    // Agreeing cancels the scan once, marks it as stopped by the user and stores the size.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(c().userStopped);
    ASSERT_TRUE(prefs()->WaitForWrites(std::chrono::seconds(5)));
    EXPECT_TRUE(settings::Store(prefs(), keys_).WindowSize().Ok);
}

// A logout or `kill` has nobody to answer a question: the scan is stopped and
// the window closes as after "Quit anyway".
TEST_F(WindowTest, ATerminationRequestDuringAScanClosesWithoutAsking) {
    MainWindow& w = open();
    w.show();
    c().scanning = true;
    int cancels = 0;
    c().scanCancel = [&] { ++cancels; };

    // Closes as after agreeing, but without a question: the scan is cancelled once and the size is
    // stored.
    w.closeWithoutQuestion();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(cancels, 1);
    ASSERT_TRUE(prefs()->WaitForWrites(std::chrono::seconds(5)));
    EXPECT_TRUE(settings::Store(prefs(), keys_).WindowSize().Ok);
}

}  // namespace
}  // namespace qv::ui
