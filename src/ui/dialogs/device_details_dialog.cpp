/*
 * Builds the modal device details dialog from top to bottom: identity (headline, MAC, optional
 * badge), an optional naming row, a two-column grid of labelled values, a painted evidence panel,
 * then Close and the website button. Network values are shown as plain, length-capped text, with
 * the full text as the accessible name. Saving a name goes through the SaveDeviceName callback:
 * commitName sets savingName_ and disables the button. The reply, if the dialog still exists,
 * calls showNameOutcome, which re-enables the button, shows the outcome and, on success, updates
 * the headline. eventFilter catches Return in either naming field so that it saves instead of
 * pressing the default Close button.
 */
#include "ui/dialogs/device_details_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "product/service_addresses.h"
#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/dialogs/details_text.h"
#include "ui/widgets/announcer.h"
#include "ui/widgets/badge_pill.h"
#include "ui/widgets/focus_return.h"
#include "ui/widgets/importance.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/wrapped_label.h"
#include "ui/widgets/network_text.h"
#include "ui/widgets/plain_tool_tip.h"

namespace qv::ui {
namespace {

// A value shows at most a few lines of its half of the dialog, the evidence
// a few of the whole width, so that no hint from the network makes the dialog
// taller than the window. The copy actions copy the whole value and a screen
// reader hears it.
constexpr int kValueChars = 96;
constexpr int kEvidenceChars = 320;

// The shown text goes through networkParagraph with the cap `most`, while the accessible name
// takes the networkText form of the whole value. The label is left-top aligned so short and long
// values in a grid row line up at the top.
QLabel* wrapped(const QString& text, int most) {
    QLabel* label = newWrappedLabel(networkParagraph(text, most));
    label->setTextFormat(Qt::PlainText);  // names and texts from the network, never markup
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(networkText(text));
    return label;
}

// Routes through displayValue, so an empty, blank or "-" value reads "Not available".
QString displayed(const QString& text) { return QString::fromStdString(displayValue(text.toStdString())); }

// Lays the details out in reading order, two per row: detail i goes to row i/2, column i%2, so
// five details fill rows 0 to 2 with the fifth alone at row 2, column 0. Both columns stretch
// equally, so each value gets half the width.
QLayout* detailGrid(const std::vector<DeviceDetail>& details, int padding) {
    auto* grid = new QGridLayout;
    grid->setSpacing(padding);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (std::size_t i = 0; i < details.size(); ++i) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        auto* caption = newThemedText(details[i].label, "placeholder", 12, theme::FontResource::PublicSansMedium);
        auto* value = wrapped(details[i].value, kValueChars);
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
        // Integer arithmetic: a padding of 8 gives an inset of 12, a padding of 5 gives 7.
        const int inset = padding * 3 / 2;
        column->setContentsMargins(inset, inset, inset, inset);
        column->setSpacing(padding);
        auto* heading = newThemedText(QStringLiteral("Identification evidence"), "foreground", 14,
                               theme::FontResource::PublicSansSemiBold);
        heading->setTextStyle({.bold = true});
        column->addWidget(heading);
        auto* text = wrapped(evidence, kEvidenceChars);
        text->setAccessibleDescription(QStringLiteral("Identification evidence"));
        column->addWidget(text);
    }

protected:
    // The rounded background is drawn over the whole rect on each paint, beneath the child labels,
    // with the input radius at all four corners.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ThemedSurface::paint(painter, rect(), "menuBackground", {}, 0, CornerRadii::all(theme::size("inputRadius")));
    }
};

}  // namespace

QLayout* DeviceDetailsDialog::identity(const DeviceDetails& d, int padding) {
    auto* column = new QVBoxLayout;
    column->setSpacing(padding);
    // Keeps the headline without the user's name, so that saving an empty name later can restore
    // it.
    unnamedHeadline_ = d.headline;
    // A blank given name falls back to the headline; a non-blank one is shown trimmed.
    const QString shownHeadline = d.givenName.trimmed().isEmpty() ? d.headline : d.givenName.trimmed();
    headline_ = newThemedText(networkText(shownHeadline), "foreground", 22, theme::FontResource::BricolageBold);
    // A name can be 253 characters: the headline gives way and its tooltip
    // holds it whole.
    headline_->setElided(true, Qt::ElideMiddle);
    headline_->setToolTip(plainToolTip(networkParagraph(shownHeadline)));
    column->addWidget(headline_);
    auto* mac = newThemedText(displayed(d.mac), "placeholder", 12, theme::FontResource::IBMPlexMonoMedium);
    mac->setAccessibleDescription(QStringLiteral("MAC address"));
    column->addWidget(mac);
    // Without a badge, badge_ stays nullptr, which badge() reports.
    if (d.badgeShown) {
        column->addItem(layoutSpacer(4));
        badge_ = new BadgePill(d.badgeText, d.badgeTone);
        badge_->setAccessibleName(d.badgeText);
        column->addWidget(badge_, 0, Qt::AlignLeft);
    }
    return column;
}

QLayout* DeviceDetailsDialog::naming(const DeviceDetails& d, SaveDeviceName save, int padding) {
    auto* column = new QVBoxLayout;
    column->setSpacing(padding / 2);
    column->addWidget(newThemedText(QStringLiteral("Your name for this device"), "placeholder", 12,
                                    theme::FontResource::PublicSansMedium));
    auto* row = new QHBoxLayout;
    row->setSpacing(padding);
    name_ = new QLineEdit(d.givenName);
    name_->setPlaceholderText(QStringLiteral("Name, e.g. Living room TV"));
    name_->setAccessibleName(QStringLiteral("Device name"));
    // The name is capped at 200 characters and the note at 1000; the line edits cut longer input.
    name_->setMaxLength(200);
    note_ = new QLineEdit(d.givenNote);
    note_->setPlaceholderText(QStringLiteral("Note"));
    note_->setAccessibleName(QStringLiteral("Device note"));
    note_->setMaxLength(1000);
    saveName_ = new QPushButton(QStringLiteral("Save name"));
    setImportance(saveName_, "medium");
    row->addWidget(name_, 2);
    row->addWidget(note_, 3);
    row->addWidget(saveName_);
    column->addLayout(row);
    nameMessage_ = new QLabel;
    // Like the scan's status line: the description says what the label is,
    // the name carries its whole current text.
    nameMessage_->setAccessibleDescription(QStringLiteral("Naming status"));
    nameMessage_->setTextFormat(Qt::PlainText);
    nameMessage_->setWordWrap(true);
    // Hidden until the first save has answered.
    nameMessage_->hide();
    column->addWidget(nameMessage_);
    save_ = std::move(save);
    connect(saveName_, &QPushButton::clicked, this, &DeviceDetailsDialog::commitName);
    // Both fields route Return to commitName through eventFilter.
    name_->installEventFilter(this);
    note_->installEventFilter(this);
    return column;
}

void DeviceDetailsDialog::commitName() {
    // savingName_ blocks a second save while one is pending, for example Return pressed twice
    // before the reply arrives.
    if (savingName_) return;
    savingName_ = true;
    setEnabledReturningFocus(saveName_, false);
    const QString name = name_->text().trimmed();
    // The reply holds a QPointer, so a reply that arrives after the dialog is destroyed is
    // dropped. The trimmed name is captured so that the headline shows exactly what was saved.
    save_(name, note_->text().trimmed(), [dialog = QPointer<DeviceDetailsDialog>(this), name](const QString& failure) {
        if (dialog) dialog->showNameOutcome(name, failure);
    });
}

void DeviceDetailsDialog::showNameOutcome(const QString& name, const QString& failure) {
    savingName_ = false;
    setEnabledReturningFocus(saveName_, true);
    // An empty failure text means the save succeeded.
    const QString outcome = failure.isEmpty() ? QStringLiteral("Name saved.") : failure;
    nameMessage_->setText(outcome);
    nameMessage_->setAccessibleName(outcome);
    nameMessage_->setProperty("importance", failure.isEmpty() ? "success" : "danger");
    // Changing a dynamic property does not restyle the widget by itself; unpolish then polish
    // reapplies the style so the success or danger look takes effect.
    nameMessage_->style()->unpolish(nameMessage_);
    nameMessage_->style()->polish(nameMessage_);
    nameMessage_->show();
    announce(nameMessage_, outcome);
    // On failure the headline and the typed fields stay as they are; on success an empty name
    // brings back the unnamed headline.
    if (failure.isEmpty()) {
        const QString shown = name.isEmpty() ? unnamedHeadline_ : name;
        headline_->setText(networkText(shown));
        headline_->setToolTip(plainToolTip(networkParagraph(shown)));
    }
}

bool DeviceDetailsDialog::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == name_ || watched == note_) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both Return and the keypad Enter save; returning true consumes the key, so the default
        // Close button never sees it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitName();
            return true;
        }
    }
    // Every other event and watched object goes to QDialog's normal filtering.
    return QDialog::eventFilter(watched, event);
}

DeviceDetailsDialog::DeviceDetailsDialog(const DeviceDetails& d, std::function<void()> viewOnWebsite, QWidget* parent,
                                         SaveDeviceName saveName)
    : QDialog(parent) {
    setWindowTitle(QString());
    setAccessibleName(QStringLiteral("Device details"));
    setModal(true);
    const int padding = static_cast<int>(theme::size("padding"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(padding);
    column->addLayout(identity(d, padding));
    // The naming row appears only when the device is nameable and a save callback was given;
    // otherwise name_, note_, saveName_ and nameMessage_ stay nullptr.
    const bool nameable = d.nameable && saveName;
    if (nameable) {
        column->addItem(layoutSpacer(8));
        column->addLayout(naming(d, std::move(saveName), padding));
    }
    column->addItem(layoutSpacer(16));
    column->addLayout(detailGrid(d.details, padding));
    column->addItem(layoutSpacer(16));
    column->addWidget(new EvidencePanel(d.evidence, padding));
    // The stretch takes any spare height when the dialog is taller than its content, which keeps
    // the buttons at the bottom.
    column->addStretch(1);
    column->addItem(layoutSpacer(16));

    auto* actions = new QHBoxLayout;
    close_ = new QPushButton(QStringLiteral("Close"));
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    website_ = new QPushButton(theme::icon(QStringLiteral("arrowForward")),
                               QStringLiteral("View on %1").arg(QLatin1String(product::kWebsiteName)));
    website_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the words
    // A blank MAC leaves the button visible but disabled.
    website_->setEnabled(!d.mac.trimmed().isEmpty());
    // Without a page to show (a lookup service of the user's own) there is no button.
    if (!viewOnWebsite) website_->hide();
    // The callback is moved into the lambda; the check covers an empty function, for which the
    // button is already hidden.
    connect(website_, &QPushButton::clicked, this, [open = std::move(viewOnWebsite)] {
        if (open) open();
    });
    actions->addWidget(close_);
    actions->addStretch(1);
    actions->addWidget(website_);
    column->addLayout(actions);
    // Close is the default, so Return outside the naming fields closes the dialog.
    close_->setDefault(true);
    // The naming row gets 100 extra pixels of starting height.
    resize(620, nameable ? 560 : 460);
}

}  // namespace qv::ui
