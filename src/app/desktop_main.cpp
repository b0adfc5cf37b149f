#include "app/desktop_main.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include "product/metadata.h"
#include "base/context.h"
#include "platform/single_instance.h"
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

// A release newer than this one with somewhere to download it, else nothing;
// every failure stays silent.
std::optional<ui::UpdateOffer> latestRelease(const Context& ctx, const std::string& baseURL) {
    const auto result = updatecheck::Check(ctx, baseURL);
    if (!result || result->DownloadURL.empty() || !updatecheck::IsNewer(result->LatestVersion, product::kAppVersion)) {
        return std::nullopt;
    }
    return ui::UpdateOffer{result->LatestVersion, result->DownloadURL};
}

std::expected<std::shared_ptr<settings::Preferences>, Error> openPreferences() {
    const auto file = settings::Preferences::DefaultFile(product::kAppID);
    if (!file) return std::unexpected(file.error());
    return settings::Preferences::Open(*file);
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
void answerLaterStarts(platform::SingleInstance& instance, QWidget& window) {
    auto* notifier = new QSocketNotifier(instance.listenDescriptor(), QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&instance, &window] {
        const auto token = instance.acceptActivation();
        if (!token) return;
        if (!token->empty()) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(*token));
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });
}

}  // namespace

int runDesktop(int argc, char** argv) {
    QApplication::setApplicationName(QLatin1String(product::kAppName));
    QApplication::setApplicationVersion(QLatin1String(product::kAppVersion));
    QApplication::setOrganizationDomain(QStringLiteral("quorvalan.com"));
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QLatin1String(product::kAppID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    theme::watchSystemScheme(application);
    theme::applyVariant(application, theme::Variant::System);

    // Two copies would each write back their own preferences and history and
    // so undo each other's changes: a later start brings the first forward.
    const auto claim = platform::claimSingleInstance(product::kAppID, launcherToken());
    if (!claim) {
        QMessageBox::critical(nullptr, QLatin1String(product::kAppName),
                              QStringLiteral("Quorvalan Scanner is already running but does not respond (%1).")
                                  .arg(QString::fromStdString(claim.error().message())));
        return 1;
    }
    if (claim->outcome == platform::InstanceClaim::Outcome::BroughtToFront) return 0;

    const auto prefs = openPreferences();
    if (!prefs) {
        QMessageBox::critical(nullptr, QLatin1String(product::kAppName), QString::fromStdString(prefs.error().message()));
        return 1;
    }
    const auto window = ui::NewWindow(application, {.prefs = *prefs,
                                                    .apiKeyEntry = settings::Store::SystemAPIKeyEntry(product::kAppID),
                                                    .latestRelease = latestRelease,
                                                    .scanSource = std::nullopt,
                                                    .historyClock = std::nullopt});
    if (claim->instance) answerLaterStarts(*claim->instance, *window);
    window->show();
    const int status = QApplication::exec();
    // Closing cancelled what still runs (a scan, the update check, a report):
    // give it a moment to end while the application object still exists.
    ui::waitForBackground(std::chrono::seconds(3));
    // Preference changes still queued (the window's size, a theme clicked just
    // before closing) are written before the process ends, unless the disk
    // hangs: the writer then logs what was left unwritten.
    (void)(*prefs)->WaitForWrites(std::chrono::seconds(3));
    return status;
}

}  // namespace qv::app
