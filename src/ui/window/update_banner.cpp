/*
 * Builds and fills the update banner. buildUpdateBanner lays out a text label, a "View update"
 * button and a dismiss button over a "primary" surface, and stores the label in the controller.
 * checkForUpdate runs the controller's latestRelease check off the interface thread. When that
 * check offers a release, showUpdateOffer is posted back, writes the version text and download
 * address into the controller and shows the banner. The address is validated only when the button
 * is clicked, and dismissing only hides the banner.
 */
#include "ui/window/update_banner.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include "product/metadata.h"
#include "settings/settings.h"
#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/window/controller.h"
#include "ui/widgets/inset_layout.h"
#include "ui/window/main_window.h"
#include "ui/window/background.h"
#include "ui/window/post.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

// The address comes from the network, so only a web page is handed to the
// desktop; any other scheme could start a local handler.
std::optional<QUrl> downloadURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    // An empty text, an invalid address, any scheme other than http or https, or an address with
    // an empty host all yield nullopt.
    if (text.isEmpty() || !url.isValid() || !web || url.host().isEmpty()) return std::nullopt;
    return url;
}

}  // namespace

QWidget* buildUpdateBanner(Controller& c) {
    auto* banner = new QWidget;
    banner->setObjectName(QStringLiteral("updateBanner"));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(6, 0, 0, 0);
    row->setSpacing(static_cast<int>(theme::size("padding")));
    c.updateBannerText = new ThemedText({}, "foregroundOnPrimary", 13);
    c.updateBannerText->setFontSource(theme::FontResource::PublicSansMedium);
    auto* view = new QPushButton(QStringLiteral("View update"));
    QObject::connect(view, &QPushButton::clicked, banner, [&c] {
        // The address is read from the controller at click time, so it follows the latest offer.
        // An address that fails validation makes the click do nothing.
        if (const std::optional<QUrl> url = downloadURL(c.updateBannerURL)) c.openURL(*url);
    });
    auto* dismiss = new QToolButton;
    dismiss->setIcon(theme::icon(QStringLiteral("cancel"), "foregroundOnPrimary"));
    dismiss->setProperty("importance", "low");
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    // Dismissing hides the banner without touching the stored offer, so a later showUpdateOffer
    // shows it again.
    QObject::connect(dismiss, &QToolButton::clicked, banner, [banner] { banner->hide(); });
    row->addWidget(c.updateBannerText, 1);
    row->addWidget(view);
    row->addWidget(dismiss);

    const qreal padding = theme::size("padding");
    auto* stack = new InsetLayout(padding * 1.5, padding, banner);
    stack->addWidget(new ThemedSurface("primary"));
    stack->addWidget(content);
    return banner;
}

void showUpdateOffer(Controller& c, const UpdateOffer& offer) {
    c.updateBannerText->setText(QStringLiteral("%1 %2 is available ,  you're on %3.")
                                    .arg(QLatin1String(product::kAppName), QString::fromStdString(offer.latestVersion),
                                         QLatin1String(product::kAppVersion)));
    c.updateBannerURL = QString::fromStdString(offer.downloadURL);
    c.updateBanner->show();
}

void checkForUpdate(Controller& c) {
    // Without a check function no background work is started and the banner never appears.
    if (!c.latestRelease) return;
    runInBackground(
        [check = c.latestRelease, ctx = c.lifetime, baseURL = c.store->BaseURL(), window = QPointer<MainWindow>(c.window)] {
            std::optional<UpdateOffer> offer = check(ctx, baseURL);
            if (!offer) return;
            postToUi([window, offer = std::move(*offer)] {
                if (window) showUpdateOffer(window->controller(), offer);
            });
        });
}

}  // namespace qv::ui
