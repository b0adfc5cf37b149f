#include "app/desktop_main.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <chrono>
#include <cstdio>

#include "product/metadata.h"
#include "base/context.h"
#include "platform/single_instance.h"
#include "platform/termination.h"
#include "settings/preferences.h"
#include "settings/settings.h"
#include "theme/brand.h"
#include "theme/system_scheme.h"
#include "ui/window/main_window.h"
#include "ui/window/background.h"
#include "ui/window/new_window.h"
#include "updatecheck/check.h"
#include "updatecheck/version.h"

namespace qv::app {
namespace {

// How long a closed window's process waits for its cancelled background work,
// then for its queued preference writes.
constexpr std::chrono::seconds kExitBackgroundBound{3};
constexpr std::chrono::seconds kExitWriteBound{60};
// A new start waits out a closing copy's whole wind-down before it gives up.
constexpr auto kClosingCopyWait = kExitBackgroundBound + kExitWriteBound + std::chrono::seconds(5);

// A release newer than this one with somewhere to download it, else nothing;
// every failure stays silent.
std::optional<ui::UpdateOffer> latestRelease(const Context& ctx, const std::string& baseURL) {
    const auto result = updatecheck::Check(ctx, baseURL);
    if (!result || result->DownloadURL.empty() || !updatecheck::IsNewer(result->LatestVersion, product::kAppVersion)) {
        return std::nullopt;
    }
    return ui::UpdateOffer{result->LatestVersion, result->DownloadURL};
}

// Said on standard error, and in a dialog where a person can see one: an
// offscreen run (a test, a script) would wait on it forever.
void tellUser(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QMessageBox::critical(nullptr, QLatin1String(product::kAppName), text);
}

// The token a launcher hands a program it starts, so that the window it
// raises may take the focus (Wayland's, else X11's startup notification).
std::string launcherToken() {
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        if (const QByteArray value = qgetenv(name); !value.isEmpty()) return value.toStdString();
    }
    return {};
}

// Brings `window` to the front whenever another start of the application asks.
QSocketNotifier* answerLaterStarts(platform::SingleInstance& instance, QWidget& window) {
    auto* notifier = new QSocketNotifier(instance.listenDescriptor(), QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&instance, &window] {
        // A closed window means this copy is winding down: left unanswered,
        // the new start waits for the lock instead of being told "ok".
        if (!window.isVisible()) return;
        const auto token = instance.acceptActivation();
        if (!token) return;
        if (!token->empty()) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(*token));
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });
    return notifier;
}

// A termination request (a logout, `kill`) closes the windows as the user
// would, so the window's size is kept and the wind-down of runDesktop runs,
// but asks nothing: nobody is there to answer.
void closeOnTerminationRequests(int descriptor, ui::MainWindow& window) {
    if (descriptor < 0) return;
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        platform::clearTerminationRequests();
        window.closeWithoutQuestion();
        QApplication::closeAllWindows();
        // Still open: the next request must again close gently, not end the
        // process without its wind-down.
        if (window.isVisible()) platform::rearmTerminationRequests();
    });
}

}  // namespace

int runDesktop(int argc, char** argv) {
    const int terminationRequests = platform::terminationRequests();
    QApplication::setApplicationName(QLatin1String(product::kAppName));
    QApplication::setApplicationVersion(QLatin1String(product::kAppVersion));
    QApplication::setOrganizationDomain(QStringLiteral("quorvalan.com"));
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QLatin1String(product::kAppID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    theme::watchSystemScheme(application);
    theme::applyVariant(application, theme::Variant::System);

    const auto file = settings::Preferences::DefaultFile(product::kAppID);
    if (!file) {
        tellUser(QString::fromStdString(file.error().message()));
        return 1;
    }
    // Two copies would each write back their own preferences and history and
    // so undo each other's changes: a later start brings the first forward,
    // or waits for one that is closing.
    auto claim = platform::claimSingleInstance(product::kAppID, file->parent_path(),
                                               {.activationToken = launcherToken(), .waitWhileClosing = kClosingCopyWait});
    if (!claim) {
        tellUser(QStringLiteral("Quorvalan Scanner is already running but does not respond (%1).")
                     .arg(QString::fromStdString(claim.error().message())));
        return 1;
    }
    switch (claim->outcome) {
        case platform::InstanceClaim::Outcome::BroughtToFront: return 0;
        case platform::InstanceClaim::Outcome::AlreadyRunning:
            tellUser(QStringLiteral("Quorvalan Scanner is already running: switch to its window. This start cannot "
                                    "bring it forward (%1).")
                         .arg(QString::fromStdString(claim->why)));
            return 1;
        case platform::InstanceClaim::Outcome::Unguarded:
            std::fprintf(stderr, "%s; starting without a guard against a second copy\n", claim->why.c_str());
            break;
        case platform::InstanceClaim::Outcome::First:
            if (!claim->why.empty())
                std::fprintf(stderr, "%s; a later start cannot bring this window forward\n", claim->why.c_str());
            break;
    }
    platform::SingleInstance* const instance = claim->instance.get();

    const auto prefs = settings::Preferences::Open(*file);
    if (!prefs) {
        tellUser(QString::fromStdString(prefs.error().message()));
        return 1;
    }
    const auto window = ui::NewWindow(application, {.prefs = *prefs,
                                                    .apiKeyEntry = settings::Store::SystemAPIKeyEntry(product::kAppID),
                                                    .latestRelease = latestRelease,
                                                    .scanSource = std::nullopt,
                                                    .historyClock = std::nullopt,
                                                    .notifiers = {}});
    closeOnTerminationRequests(terminationRequests, *window);
    QSocketNotifier* laterStarts = nullptr;
    if (instance && instance->answersLaterStarts()) laterStarts = answerLaterStarts(*instance, *window);
    window->show();
    const int status = QApplication::exec();
    // From here on a new start waits for the lock instead of asking this
    // copy, which no longer shows a window.
    delete laterStarts;
    if (instance) instance->stopAnswering();
    // Closing cancelled what still runs (a scan, the update check, a report):
    // give it a moment to end while the application object still exists.
    ui::waitForBackground(kExitBackgroundBound);
    // Preference changes still queued (the window's size, a scan's history
    // entry, a theme clicked just before closing) are the user's, and a
    // queued write owns the store, so nothing else waits for it: the process
    // ends only once they are on disk. Each rewrites the whole file with the
    // history, which takes seconds for a large one on a busy disk; the bound
    // only keeps a disk that stopped answering from holding the process for
    // ever, and the writer then logs what was left unwritten.
    (void)(*prefs)->WaitForWrites(kExitWriteBound);
    // The lock goes with the process, after anything still running has
    // written its last: only then may a new copy read the files.
    if (instance) instance->keepLockUntilExit();
    return status;
}

}  // namespace qv::app
