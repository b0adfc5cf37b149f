/*
 * Draws one menu item as a hover fill and an optional icon, with a child label placed on each
 * resize. Enter and leave drive the hover, and a left release inside the row activates it.
 * activate closes the menu through dismiss, then runs the copied action. The icon column's width,
 * or zero, sets where the label starts and how tall the row must be.
 */
#include "ui/widgets/menu_row.h"

#include <QMouseEvent>
#include <QPainter>

#include "theme/brand.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {

MenuRow::MenuRow(MenuEntry entry, std::function<void()> dismiss, bool reserveIcon, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), dismiss_(std::move(dismiss)), reserveIcon_(reserveIcon) {
    label_ = new ThemedText(entry_.Label, entry_.Disabled ? "disabled" : "foreground", kTextSize, this);
    label_->setFontSource(theme::FontResource::PublicSansMedium);
    // The label lets pointer events through, so enter, leave and release reach the row itself.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Disabled widgets get no pointer events and read as unavailable on the
    // accessibility bus.
    setEnabled(!entry_.Disabled);
    setAccessibleName(entry_.Label);
    setFocusPolicy(Qt::NoFocus);
}

int MenuRow::iconColumn() const {
    return entry_.Icon.isNull() && !reserveIcon_ ? 0 : static_cast<int>(theme::size("inlineIcon"));
}

QRect MenuRow::labelRect() const {
    const int column = iconColumn();
    // For example, with a 16-wide column the label starts at 12 + 16 + 10 = 38; with no column it
    // starts at 12.
    const int x = kPadX + (column > 0 ? column + kIconGap : 0);
    const int height = label_->minimumSizeHint().height();
    return {x, (this->height() - height) / 2, width() - x - kPadX, height};
}

QSize MenuRow::minimumSizeHint() const {
    const QSize text = label_->minimumSizeHint();
    const int column = iconColumn();
    const int width = text.width() + 2 * kPadX + (column > 0 ? column + kIconGap : 0);
    // The row is as tall as the taller of the text and the icon column, plus kPadY above and
    // below.
    return {width, std::max(text.height(), column) + 2 * kPadY};
}

void MenuRow::setHovered(bool hovered) {
    // A disabled entry can be unhovered but never turns hovered.
    if (hovered && entry_.Disabled) return;
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    update();
}

void MenuRow::activate() {
    if (entry_.Disabled) return;
    // The action may outlive the menu (a dialog, a lookup): copy it first.
    const std::function<void()> action = entry_.Action;
    if (dismiss_) dismiss_();
    if (action) action();
}

void MenuRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (hovered_) painter.fillRect(rect(), theme::color("hover"));
    if (!entry_.Icon.isNull()) {
        const int column = iconColumn();
        const QRect box(kPadX, (height() - column) / 2, column, column);
        entry_.Icon.paint(&painter, box, Qt::AlignCenter, entry_.Disabled ? QIcon::Disabled : QIcon::Normal);
    }
}

void MenuRow::resizeEvent(QResizeEvent*) { label_->setGeometry(labelRect()); }

void MenuRow::enterEvent(QEnterEvent*) {
    setHovered(true);
    // Checked after setHovered, so a disabled row never reports itself to the menu as highlighted.
    if (hovered_ && onHover_) onHover_(this);
}

void MenuRow::leaveEvent(QEvent*) { setHovered(false); }

void MenuRow::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row, such as after dragging off it, does not activate.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    activate();
}

MenuSeparator::MenuSeparator(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MenuSeparator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, (height() - 1) / 2, width(), 1), theme::color("separator"));
}

}  // namespace qv::ui
