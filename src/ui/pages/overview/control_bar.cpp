/*
 * Builds the overview's control bar and the meta row beneath it, storing the live widgets in
 * Controller fields for the controller to update. The bar puts a themed surface and a content row
 * into one InsetLayout. The row holds an icon tile, the interface picker, a stretch, and the two
 * scan buttons on the right. The scan button and an embedded progress bar share a single grid
 * cell. Button clicks go straight to controller methods, and the meta row pairs two counts with
 * captions before a status line.
 */
#include "ui/pages/overview/control_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/widgets/embedded_progress.h"
#include "ui/widgets/importance.h"
#include "ui/widgets/inset_layout.h"
#include "ui/pages/overview/interface_picker.h"
#include "ui/pages/overview/scan_status_line.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"

namespace qv::ui {
namespace {

// The tile is fixed at 38 by 38 px and holds a 20 px icon centred in it.
constexpr int kIconTile = 38;
// The two buttons of the control bar sit closer to their text than others.
constexpr const char* kTightButtons = "QPushButton { padding: 4px 10px; }";

QWidget* iconTile() {
    auto* tile = new QWidget;
    tile->setFixedSize(kIconTile, kIconTile);
    // The rounded, outlined surface is added before the icon, with no inset.
    auto* stack = new InsetLayout(0, 0, tile);
    auto* surface = new ThemedSurface("menuBackground");
    surface->setStroke("inputBorder", 1);
    surface->setCornerRadius(6);
    auto* icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(theme::icon(QStringLiteral("computer")).pixmap(20, 20));
    stack->addWidget(surface);
    stack->addWidget(icon);
    return tile;
}

QWidget* scanAction(Controller& c) {
    c.scanAction = new QWidget;
    auto* cell = new QGridLayout(c.scanAction);
    cell->setContentsMargins(0, 0, 0, 0);
    c.scanProgress = new EmbeddedProgress;
    // The progress bar starts hidden.
    c.scanProgress->hide();
    c.scanBtn = new QPushButton(theme::icon(QStringLiteral("search")), QStringLiteral("Scan network"));
    setImportance(c.scanBtn, "medium");
    // The button's minimum size follows the progress bar's minimum size hint, so the shared cell
    // is always big enough for the bar.
    c.scanBtn->setMinimumSize(c.scanProgress->minimumSizeHint());
    // Holding `c` by reference, the lambda needs the controller to outlive the button; the button
    // is also the connection's context.
    QObject::connect(c.scanBtn, &QPushButton::clicked, c.scanBtn, [&c] { c.onScanButtonTapped(); });
    // The bar lies under the button, in the same cell.
    cell->addWidget(c.scanProgress, 0, 0);
    cell->addWidget(c.scanBtn, 0, 0);
    return c.scanAction;
}

ThemedText* caption(const QString& text) {
    auto* label = new ThemedText(text, "placeholder", 12);
    label->setFontSource(theme::FontResource::PublicSansMedium);
    // The accessible name repeats the visible text, so the caption reads the same on the
    // accessibility bus.
    label->setAccessibleName(text);
    return label;
}

QLabel* count(const QString& name) {
    // Each count starts at "0". Its accessible description names what is counted, since the number
    // alone says nothing.
    auto* label = new QLabel(QStringLiteral("0"));
    label->setProperty("role", "heading");
    label->setAccessibleDescription(name);
    return label;
}

}  // namespace

QWidget* buildControlBar(Controller& c) {
    auto* bar = new QWidget;
    const int padding = static_cast<int>(theme::size("padding"));
    // The bar's content is inset by padding plus 4 and padding plus 2.
    auto* stack = new InsetLayout(padding + 4, padding + 2, bar);
    auto* surface = new ThemedSurface("inputBackground");
    surface->setStroke("inputBorder", 1);
    surface->setCornerRadius(theme::size("cardRadius"));
    stack->addWidget(surface);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(padding + 4);
    row->addWidget(iconTile(), 0, Qt::AlignVCenter);
    // The picker is built over the controller's scanSource.
    c.interfacePicker = new InterfacePicker(c.scanSource);
    row->addWidget(c.interfacePicker);
    // The stretch pushes the button group to the right edge.
    row->addStretch(1);

    auto* buttons = new QWidget;
    // The style sheet is set on the container, so it reaches only the two buttons inside it.
    buttons->setStyleSheet(QLatin1String(kTightButtons));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(padding);
    c.advancedBtn = new QPushButton(theme::icon(QStringLiteral("storage")), QStringLiteral("Advanced scan"));
    setImportance(c.advancedBtn, "low");
    QObject::connect(c.advancedBtn, &QPushButton::clicked, c.advancedBtn, [&c] { c.onAdvancedScan(); });
    buttonRow->addWidget(c.advancedBtn);
    // The advanced button comes first and the scan button, with its progress bar, last.
    buttonRow->addWidget(scanAction(c));
    row->addWidget(buttons, 0, Qt::AlignVCenter);
    stack->addWidget(content);
    return bar;
}

QWidget* buildScanMetaRow(Controller& c) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(6);
    c.deviceCount = count(QStringLiteral("Devices found"));
    c.vendorCount = count(QStringLiteral("Known vendors"));
    layout->addWidget(c.deviceCount);
    layout->addWidget(caption(QStringLiteral("devices found")));
    // An 18 px gap separates the device pair from the vendor pair.
    layout->addSpacing(18);
    layout->addWidget(c.vendorCount);
    layout->addWidget(caption(QStringLiteral("known vendors")));
    layout->addStretch(1);

    // addWidget reparents the status line from the window into this row. With stretch 1 it shares
    // the leftover width equally with the stretch added before it.
    c.statusLine = new ScanStatusLine(c.window);
    layout->addWidget(c.statusLine, 1);
    return row;
}

}  // namespace qv::ui
