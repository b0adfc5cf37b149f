/*
 * Shows the modal About dialog. It holds a header with the logo, name, version, registry status
 * and blurb, a call-out card whose button opens the website, and a Close button. showAbout builds
 * the dialog on the stack with the controller's window as parent, and exec blocks until it closes.
 * When the vendor registry is not yet loaded, the status line starts a background load and
 * rewrites itself once the result is posted back to the interface thread.
 */
#include "ui/dialogs/about_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "product/service_addresses.h"
#include "product/metadata.h"
#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/window/controller.h"
#include "ui/widgets/inset_layout.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/window/background.h"
#include "ui/window/main_window.h"
#include "ui/window/post.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"
#include "vendordb/installed.h"

namespace qv::ui {
namespace {

constexpr int kLogoSize = 88;

// Maps the registry state to one line of text. NotLoaded falls out of the switch to the reading
// message, as would any state the switch does not name.
QString registryStateText() {
    switch (vendordb::localVendorsState()) {
        case vendordb::RegistryState::Loaded:
            // Only in the Loaded state is loadedLocalVendors dereferenced for the registry's own
            // description.
            return QString::fromStdString(vendordb::registryText(*vendordb::loadedLocalVendors()));
        case vendordb::RegistryState::NotInstalled:
            return QStringLiteral("No IEEE registry on this computer (package ieee-data)");
        case vendordb::RegistryState::Unreadable:
            return QStringLiteral("The IEEE registry on this computer could not be read");
        case vendordb::RegistryState::NotLoaded: break;
    }
    return QStringLiteral("Reading the IEEE registry on this computer…");
}

void showRegistryState(ThemedText* line) {
    line->setText(registryStateText());
    line->setAccessibleName(line->text());
}

// Where vendors come from without an account, and how current that is. Only
// a load tells whether the newest registry reads, so a registry not yet
// loaded is loaded now, off the interface thread.
QWidget* registryLine() {
    auto* line = new ThemedText({}, "placeholder", 12);
    line->setObjectName(QStringLiteral("aboutRegistry"));
    showRegistryState(line);
    // Only a registry not yet loaded starts a load; any other state already has its final text.
    if (vendordb::localVendorsState() == vendordb::RegistryState::NotLoaded) {
        // The line is held through a QPointer because the dialog can close and delete it before
        // the load ends.
        runInBackground([line = QPointer<ThemedText>(line)] {
            (void)vendordb::sharedLocalVendors();
            // The text is set on the interface thread, so the update is posted rather than done
            // here.
            postToUi([line] {
                // A closed dialog leaves the pointer null and the update is skipped.
                if (line) showRegistryState(line);
            });
        });
    }
    return line;
}

QWidget* header(const Controller& c, const QString& site) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* logo = new QLabel;
    // The controller's logo is drawn at the fixed 88-pixel logo size.
    logo->setPixmap(c.logo.pixmap(kLogoSize, kLogoSize));
    logo->setFixedSize(kLogoSize, kLogoSize);
    row->addWidget(logo, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ThemedText(QLatin1String(product::kAppName), "foreground", 24);
    name->setFontSource(theme::FontResource::BricolageBold);
    texts->addWidget(name);
    texts->addWidget(new ThemedText(QStringLiteral("Version %1").arg(QLatin1String(product::kAppVersion)), "placeholder", 12));
    texts->addWidget(registryLine());
    texts->addItem(layoutSpacer(6));
    auto* blurb = new QLabel(
        QStringLiteral("Discover and identify devices on your local network with vendor intelligence from %1.").arg(site));
    blurb->setWordWrap(true);
    texts->addWidget(blurb);
    row->addLayout(texts, 1);
    return header;
}

QWidget* callOut(Controller& c, const QString& site, QWidget* parent) {
    auto* card = new QWidget(parent);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(QStringLiteral("Look up MAC addresses, explore vendors, and access the API."));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* visit = new QPushButton(theme::icon(QStringLiteral("arrowForward"), "foregroundOnPrimary"),
                                  QStringLiteral("Visit %1").arg(site));
    visit->setProperty("importance", "high");
    visit->setLayoutDirection(Qt::RightToLeft);  // the arrow after the words
    // The lambda captures the controller by reference; card is the receiver, so the connection
    // ends when the card is destroyed.
    QObject::connect(visit, &QPushButton::clicked, card, [&c] { c.openWebsite({}); });
    auto* row = new QHBoxLayout;
    row->addWidget(visit);
    row->addStretch(1);
    column->addLayout(row);

    // Twice the theme padding on each side of the call-out.
    const qreal padding = theme::size("padding") * 2;
    auto* stack = new InsetLayout(padding, padding, card);
    // The rounded selection-coloured surface is added to the stack before the content.
    auto* surface = new ThemedSurface("selection");
    surface->setCornerRadius(10);
    stack->addWidget(surface);
    stack->addWidget(content);
    return card;
}

}  // namespace

void showAbout(Controller& c) {
    // The dialog lives on the stack, so it and every child widget built for it are destroyed when
    // showAbout returns.
    QDialog dialog(c.window);
    dialog.setWindowTitle(QStringLiteral("About"));
    dialog.resize(500, 300);
    const QString site = QLatin1String(product::kWebsiteName);
    auto* column = new QVBoxLayout(&dialog);
    column->setContentsMargins(20, 20, 20, 16);
    column->addWidget(header(c, site));
    column->addItem(layoutSpacer(12));
    column->addWidget(callOut(c, site, &dialog));
    column->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    // Blocks until Close or Escape rejects the dialog.
    dialog.exec();
}

}  // namespace qv::ui
