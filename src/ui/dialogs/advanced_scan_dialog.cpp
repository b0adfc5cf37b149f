/*
 * Builds and runs the modal advanced-scan confirmation. It shows a caption, a title and a wrapped
 * explanation, then a rounded box with the platform's ARP permission heading and text, then the
 * permission summary, then Cancel and Run buttons. Every wrapped block is pinned to the shared
 * width kWidth and given the height its wrapped text needs at that width, so the fixed-size layout
 * can work out the dialog's height from its children. The dialog runs its own event loop, and
 * onConfirm is called only after it has closed as Accepted.
 */
#include "ui/dialogs/advanced_scan_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/arp_permissions.h"
#include "theme/brand.h"
#include "ui/widgets/importance.h"
#include "ui/widgets/inset_layout.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/utf8_text.h"
#include "ui/widgets/wrapped_label.h"

namespace qv::ui {
namespace {

// The one content width every wrapped block shares; the permissions box derives its inner text
// width from it.
constexpr int kWidth = 470;

QLabel* wrapped(const QString& text) {
    QLabel* label = newWrappedLabel(text);
    label->setFixedWidth(kWidth);
    // Laid out at the dialog's width first, so the dialog is as tall as the
    // wrapped text.
    label->setMinimumHeight(label->heightForWidth(kWidth));
    return label;
}

QWidget* permissionsBox() {
    const platform::ARPPermissions permissions = platform::arpPermissions();
    auto* box = new QWidget;
    const int padding = static_cast<int>(theme::size("padding"));
    // The inset places the content padding+4 pixels in from the left and right and padding+2 from
    // the top and bottom, over the surface that fills the whole box.
    auto* stack = new InsetLayout(padding + 4, padding + 2, box);
    auto* surface = new ThemedSurface("menuBackground");
    surface->setCornerRadius(theme::size("inputRadius"));
    stack->addWidget(surface);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* heading = new ThemedText(utf8Text(permissions.heading), "foreground", 14);
    heading->setFontSource(theme::FontResource::PublicSansSemiBold);
    column->addWidget(heading);
    auto* body = new QLabel(utf8Text(permissions.text));
    body->setWordWrap(true);
    // The box stacks its surface under the text, so it takes its height from
    // the text laid out at the box's inner width.
    const int inner = kWidth - 2 * (padding + 4);
    // For a padding of 8, inner is 470 − 2 × 12 = 446 pixels, the width the body text actually
    // wraps at inside the box.
    body->setFixedWidth(inner);
    body->setMinimumHeight(body->heightForWidth(inner));
    column->addWidget(body);
    stack->addWidget(content);
    return box;
}

}  // namespace

void showAdvancedScanDialog(QWidget* window, const std::function<void()>& onConfirm) {
    QDialog dialog(window);
    dialog.setWindowTitle(QStringLiteral("Advanced scan"));
    auto* column = new QVBoxLayout(&dialog);
    const int padding = static_cast<int>(theme::size("padding"));
    column->setContentsMargins(padding * 3, padding * 3, padding * 3, padding * 3);
    column->setSpacing(padding);
    // SetFixedSize makes the dialog take exactly its layout's size hint, so it cannot be resized
    // and its height follows the labels' minimum heights.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* caption = new ThemedText(QStringLiteral("ADVANCED SCAN"), "placeholder", 11);
    caption->setFontSource(theme::FontResource::IBMPlexMonoMedium);
    column->addWidget(caption);
    auto* title = new ThemedText(QStringLiteral("Find devices a standard scan may miss"), "foreground", 20);
    title->setFontSource(theme::FontResource::BricolageBold);
    column->addWidget(title);
    column->addItem(layoutSpacer(4));
    column->addWidget(wrapped(QStringLiteral("Probe the local network using ARP discovery. This can take longer and "
                                             "does not bypass Wi-Fi client isolation.")));
    column->addItem(layoutSpacer(12));
    auto* box = permissionsBox();
    box->setFixedWidth(kWidth);
    column->addWidget(box);
    column->addItem(layoutSpacer(8));
    auto* summary = new QLabel(utf8Text(platform::arpPermissions().summary));
    summary->setProperty("importance", "low");
    column->addWidget(summary);
    column->addItem(layoutSpacer(12));

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    setImportance(cancel, "medium");
    auto* run = new QPushButton(QStringLiteral("Run advanced scan"));
    setImportance(run, "high");
    // Run is the default button, so Return anywhere in the dialog accepts it.
    run->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(run, &QPushButton::clicked, &dialog, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(run);
    column->addLayout(actions);

    // exec blocks until the dialog closes; a rejection by Cancel, Escape or the window's close
    // button skips onConfirm.
    if (dialog.exec() == QDialog::Accepted) onConfirm();
}

}  // namespace qv::ui
