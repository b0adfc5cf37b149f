#include "app/desktop_main.h"

#include <QApplication>
#include <QMessageBox>

#include "product/metadata.h"
#include "base/context.h"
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
    window->show();
    const int status = QApplication::exec();
    // Closing cancelled what still runs (a scan, the update check, a report):
    // give it a moment to end while the application object still exists.
    ui::waitForBackground(std::chrono::seconds(3));
    return status;
}

}  // namespace qv::app
