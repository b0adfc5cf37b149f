/*
 * Builds the main window and wires it to its stores. NewWindow creates the settings, history and
 * community stores over the given preferences and fills the controller's callbacks for dialogs,
 * file choice, opening links, sign-in, device details and sharing. Only then does build() create
 * the sidebar, the four pages and the update banner, so the page builders receive a controller
 * whose stores and callbacks are already set. The window starts at the stored size or 1120 x 660,
 * never below the content's minimum hint. A zero-delay timer fits and centres it once the event
 * loop runs, and then the update check and screenshot hotkey start.
 */
#include "ui/window/new_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "product/metadata.h"
#include "community/client.h"
#include "community/send_log.h"
#include "history/history.h"
#include "platform/desktop_notifications.h"
#include "settings/settings.h"
#include "theme/brand.h"
#include "ui/dialogs/message_box.h"
#include "ui/dialogs/sign_in_dialog.h"
#include "ui/pages/extract/extract_page.h"
#include "ui/pages/history/history_page.h"
#include "ui/pages/settings/settings_page.h"
#include "ui/window/device_names.h"
#include "ui/window/main_window.h"
#include "ui/window/menu.h"
#include "ui/pages/overview/overview_page.h"
#include "ui/window/post.h"
#include "ui/window/row_actions.h"
#include "ui/window/screenshot.h"
#include "ui/window/share_scan.h"
#include "ui/window/sidebar.h"
#include "ui/window/update_banner.h"

namespace qv::ui {
namespace {

constexpr QSize kDefaultWindowSize(1120, 660);

// Every page is hidden before it joins the stack, and showOverviewPage runs only after all four
// are added, so the overview is the first page shown. The overview page receives historyClock
// before it is moved into the history page, so those two calls must keep their order.
void build(Controller& c, HistoryClock historyClock, const std::shared_ptr<DeviceNames>& names,
           NotifierFactory notifiers) {
    QWidget* sidebar = buildSidebar(c);
    c.overviewPage = new OverviewPage(c, names, historyClock, std::move(notifiers));
    c.extractPage = buildExtractPage(c);
    c.historyPage = buildHistoryPage(c, std::move(historyClock), names);
    c.settingsPage = buildSettingsPage(c);
    c.pageStack = new QStackedWidget;
    for (QWidget* page : std::initializer_list<QWidget*>{c.overviewPage, c.extractPage, c.historyPage, c.settingsPage}) {
        page->hide();
        c.pageStack->addWidget(page);
    }
    c.showOverviewPage();
    // The banner stays hidden until showUpdateOffer shows it for a release offer.
    c.updateBanner = buildUpdateBanner(c);
    c.updateBanner->hide();

    // A column with the banner on top, over a row holding the sidebar and the page stack. The
    // stack's stretch of 1 gives it all spare width, so the sidebar keeps its own width.
    c.root = new QWidget;
    auto* column = new QVBoxLayout(c.root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(c.updateBanner);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(sidebar);
    row->addWidget(c.pageStack, 1);
    column->addLayout(row, 1);
}

// A stored size is rounded to whole pixels, for example 1119.6 x 660.4 becomes 1120 x 660. A size
// that is not Ok falls back to the default.
QSize initialSize(const settings::Store& store) {
    const settings::StoredSize stored = store.WindowSize();
    if (!stored.Ok) return kDefaultWindowSize;
    return {qRound(stored.Width), qRound(stored.Height)};
}

}  // namespace

std::unique_ptr<MainWindow> NewWindow(QApplication& app, WindowDeps deps) {
    auto window = std::make_unique<MainWindow>();
    window->setWindowTitle(QLatin1String(product::kAppName));
    // The application's icon is copied only when there is one. The logo field below takes it
    // either way.
    if (!app.windowIcon().isNull()) window->setWindowIcon(app.windowIcon());

    Controller& c = window->controller();
    c.app = &app;
    c.store = std::make_shared<settings::Store>(deps.prefs, deps.apiKeyEntry);
    c.history = std::make_shared<history::Store>(deps.prefs);
    c.communityStore = std::make_shared<community::Store>(deps.prefs);
    // The client is built from the base URL as it stands when the window is created.
    c.communityClient = std::make_shared<community::Client>(community::NewClient(c.store->BaseURL()));
    c.logo = app.windowIcon();
    c.latestRelease = std::move(deps.latestRelease);
    MainWindow* w = window.get();
    // These callbacks capture the raw window pointer, so every dialog they open is parented to the
    // main window.
    c.confirm = [w](const QString& title, const QString& question) { return askQuestion(w, title, question); };
    c.inform = [w](const QString& title, const QString& text) {
        showMessageBox(w, QMessageBox::Information, title, text);
    };
    c.showError = [w](const QString& title, const QString& text) { showMessageBox(w, QMessageBox::Critical, title, text); };
    c.chooseSaveFile = [w](const QString& suggested) {
        return QFileDialog::getSaveFileName(w, QStringLiteral("Save results"), suggested);
    };
    c.scanSource = deps.scanSource ? std::move(*deps.scanSource) : systemScanSource();
    c.openURL = [](const QUrl& url) -> std::expected<void, Error> {
        if (QDesktopServices::openUrl(url)) return {};
        return std::unexpected(Error("ui: the desktop has no program that opens web links"));
    };
    // The sign-in dialog gets a callback that refreshes the sign-in button, so the sidebar
    // reflects a new key once the dialog stores it.
    c.onSignIn = [&c] { showSignInDialog(c.window, c.store, [&c] { c.refreshSignInButton(); }, c.openURL); };
    // A key that appears, changes or unlocks later reaches the window at once.
    c.store->OnAPIKeyChanged([window = QPointer<MainWindow>(w)] {
        // The work is posted to the interface thread. The QPointer is null if the window was
        // deleted before the posted work runs, so a late key change then does nothing.
        postToUi([window] {
            if (window) window->controller().refreshSignInButton();
        });
    });

    // The stored theme is applied to the whole application before any content widget is created.
    theme::applyVariant(app, theme::parseVariant(c.store->Theme()));
    // Names live beside the preferences; a test's preferences keep their own.
    auto deviceNames = std::make_shared<DeviceNames>(names::fileBeside(deps.prefs->File()));
    // visibleRowAt returns nullptr for a row index the table no longer shows, so a stale index
    // opens no dialog.
    c.showOverviewDeviceDetails = [&c, deviceNames](int visibleRow) {
        if (rows::Row* row = visibleRowAt(c, visibleRow)) showOverviewDeviceDetails(c, *row, deviceNames);
    };
    c.onShareScan = [&c] { shareScan(c); };
    NotifierFactory notifiers = deps.notifiers ? std::move(deps.notifiers) : NotifierFactory(&platform::openSessionNotifier);
    build(c, deps.historyClock ? std::move(*deps.historyClock) : systemHistoryClock(), deviceNames, std::move(notifiers));
    window->setCentralWidget(c.root);
    buildMenu(c);

    // The stored or default size is grown to at least the minimum size hint. For example, a stored
    // 800 x 500 under a 900 x 560 hint becomes 900 x 560.
    window->resize(initialSize(*c.store).expandedTo(window->minimumSizeHint()));
    // With a zero delay this runs once the event loop starts, when the window has a screen and a
    // frame geometry. It fits the window to the work area first, then moves the frame's centre
    // onto the centre of that screen's available area.
    QTimer::singleShot(0, w, [w] {
        w->controller().fitToWorkArea();
        if (const QScreen* screen = w->screen()) {
            QRect frame = w->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            w->move(frame.topLeft());
        }
    });
    c.refreshSignInButton();
    checkForUpdate(c);
    enableScreenshotHotkey(c);
    return window;
}

}  // namespace qv::ui
