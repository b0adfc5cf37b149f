#include "ui/dialogs/device_details_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "product/service_addresses.h"
#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/dialogs/details_text.h"
#include "ui/widgets/badge_pill.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/wrapped_label.h"
#include "ui/widgets/network_text.h"
#include "ui/widgets/plain_tool_tip.h"

namespace qv::ui {
namespace {

QLabel* wrapped(const QString& text) {
    QLabel* label = newWrappedLabel(networkParagraph(text));
    label->setTextFormat(Qt::PlainText);  // names and texts from the network, never markup
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString displayed(const QString& text) { return QString::fromStdString(displayValue(text.toStdString())); }

QLayout* detailGrid(const std::vector<DeviceDetail>& details, int padding) {
    auto* grid = new QGridLayout;
    grid->setSpacing(padding);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (std::size_t i = 0; i < details.size(); ++i) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        auto* caption = newThemedText(details[i].label, "placeholder", 12, theme::FontResource::PublicSansMedium);
        auto* value = wrapped(details[i].value);
        value->setAccessibleDescription(details[i].label);  // the value is its name
        cell->addWidget(caption);
        cell->addWidget(value);
        grid->addLayout(cell, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    return grid;
}

// A rounded panel under a box layout, so that its wrapped text asks for the
// height it needs at the dialog's width.
class EvidencePanel final : public QWidget {
public:
    EvidencePanel(const QString& evidence, int padding) {
        auto* column = new QVBoxLayout(this);
        const int inset = padding * 3 / 2;
        column->setContentsMargins(inset, inset, inset, inset);
        column->setSpacing(padding);
        auto* heading = newThemedText(QStringLiteral("Identification evidence"), "foreground", 14,
                               theme::FontResource::PublicSansSemiBold);
        heading->setTextStyle({.bold = true});
        column->addWidget(heading);
        auto* text = wrapped(evidence);
        text->setAccessibleDescription(QStringLiteral("Identification evidence"));
        column->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ThemedSurface::paint(painter, rect(), "menuBackground", {}, 0, CornerRadii::all(theme::size("inputRadius")));
    }
};

}  // namespace

QLayout* DeviceDetailsDialog::identity(const DeviceDetails& d, int padding) {
    auto* column = new QVBoxLayout;
    column->setSpacing(padding);
    headline_ = newThemedText(networkText(d.headline), "foreground", 22, theme::FontResource::BricolageBold);
    // A name can be 253 characters: the headline gives way and its tooltip
    // holds it whole.
    headline_->setElided(true, Qt::ElideMiddle);
    headline_->setToolTip(plainToolTip(networkParagraph(d.headline)));
    column->addWidget(headline_);
    auto* mac = newThemedText(displayed(d.mac), "placeholder", 12, theme::FontResource::IBMPlexMonoMedium);
    mac->setAccessibleDescription(QStringLiteral("MAC address"));
    column->addWidget(mac);
    if (d.badgeShown) {
        column->addItem(layoutSpacer(4));
        badge_ = new BadgePill(d.badgeText, d.badgeTone);
        badge_->setAccessibleName(d.badgeText);
        column->addWidget(badge_, 0, Qt::AlignLeft);
    }
    return column;
}

DeviceDetailsDialog::DeviceDetailsDialog(const DeviceDetails& d, std::function<void()> viewOnWebsite, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString());
    setAccessibleName(QStringLiteral("Device details"));
    setModal(true);
    const int padding = static_cast<int>(theme::size("padding"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(padding);
    column->addLayout(identity(d, padding));
    column->addItem(layoutSpacer(16));
    column->addLayout(detailGrid(d.details, padding));
    column->addItem(layoutSpacer(16));
    column->addWidget(new EvidencePanel(d.evidence, padding));
    column->addStretch(1);
    column->addItem(layoutSpacer(16));

    auto* actions = new QHBoxLayout;
    close_ = new QPushButton(QStringLiteral("Close"));
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    website_ = new QPushButton(theme::icon(QStringLiteral("arrowForward")),
                               QStringLiteral("View on %1").arg(QLatin1String(product::kWebsiteName)));
    website_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the words
    website_->setEnabled(!d.mac.trimmed().isEmpty());
    connect(website_, &QPushButton::clicked, this, [open = std::move(viewOnWebsite)] {
        if (open) open();
    });
    actions->addWidget(close_);
    actions->addStretch(1);
    actions->addWidget(website_);
    column->addLayout(actions);
    close_->setDefault(true);
    resize(620, 460);
}

}  // namespace qv::ui
