/*
 * A selectable card for one saved scan: three elided texts stacked in a padded column and painted
 * over a themed surface whose colours follow the selected flag. Changing the selection updates the
 * focus policy, repaints and notifies accessibility. Up and Down are handed to `onStep_` instead
 * of moving focus, so the owner decides which card comes next.
 */
#include "ui/pages/history/snapshot_item.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/brand.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

// Eliding keeps a long time, subnet or caption from widening the snapshot list.
ThemedText* cardText(const QString& text, const char* colour, qreal size, theme::FontResource font, QWidget* parent) {
    auto* t = new ThemedText(text, colour, size, parent);
    t->setFontSource(font);
    t->setElided(true);
    return t;
}

}  // namespace

HistorySnapshotItem::HistorySnapshotItem(const QString& label, const QString& subnet, const QString& caption,
                                         bool selected, QWidget* parent)
    : FocusableButton(parent), selected_(selected) {
    installAccessibility();
    label_ = cardText(label, "foreground", 14, theme::FontResource::PublicSansSemiBold, this);
    subnet_ = cardText(subnet, "placeholder", 11, theme::FontResource::IBMPlexMonoMedium, this);
    caption_ = cardText(caption, "placeholder", 12, theme::FontResource::PublicSansMedium, this);
    auto* column = new QVBoxLayout(this);
    const int padding = static_cast<int>(theme::size("padding"));
    // The horizontal margins are 2 px wider than the vertical ones.
    column->setContentsMargins(padding + 2, padding, padding + 2, padding);
    column->setSpacing(2);
    column->addWidget(label_);
    column->addWidget(subnet_);
    column->addWidget(caption_);
    // A fixed vertical policy keeps every card at the height its three texts need.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateFocusPolicy();
}

// With StrongFocus only the selected card takes Tab; the others take focus only from a click.
void HistorySnapshotItem::updateFocusPolicy() {
    // One Tab stop for the whole list; Up and Down move within it.
    setFocusPolicy(selected_ ? Qt::StrongFocus : Qt::ClickFocus);
}

void HistorySnapshotItem::setSelected(bool selected) {
    // An unchanged value returns early, so there is no repaint and no accessibility notification.
    if (selected == selected_) return;
    selected_ = selected;
    updateFocusPolicy();
    update();
    // Both checked and selected are marked as changed, since assistive tools may follow either
    // flag on a radio button.
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    notifyAccessibleState(this, changed);
}

const QString& HistorySnapshotItem::label() const { return label_->text(); }
const QString& HistorySnapshotItem::subnet() const { return subnet_->text(); }
const QString& HistorySnapshotItem::caption() const { return caption_->text(); }
QString HistorySnapshotItem::cardName() const { return label(); }
QString HistorySnapshotItem::cardDescription() const { return subnet() + QStringLiteral(", ") + caption(); }

// Both hints come from the layout's minimum, so the card never asks for more room than its texts
// take.
QSize HistorySnapshotItem::sizeHint() const { return layout()->minimumSize(); }
QSize HistorySnapshotItem::minimumSizeHint() const { return layout()->minimumSize(); }

void HistorySnapshotItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedSurface::paint(painter, rect(), selected_ ? "selection" : "inputBackground",
                         selected_ ? "primary" : "inputBorder", 1, CornerRadii::all(theme::size("inputRadius")));
    // The focus ring is painted after the surface so that it sits on top of the fill and outline.
    paintFocusRing(painter, theme::size("inputRadius"), Ring::inner);
}

void HistorySnapshotItem::keyPressEvent(QKeyEvent* event) {
    // Masking KeypadModifier lets the arrows of a numeric keypad count as plain. Shift, Ctrl and
    // the like go on to FocusableButton.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // The event is accepted even without `onStep_`, so a plain Up or Down never reaches a
        // parent such as the scroll area.
        if (onStep_) onStep_(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    // Space, Enter and any other key are left to FocusableButton.
    FocusableButton::keyPressEvent(event);
}

}  // namespace qv::ui
