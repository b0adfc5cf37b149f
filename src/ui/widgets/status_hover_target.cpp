/*
 * Shows the full status text in a word-wrapped label parented to the window, created on each
 * pointer entry, moved with the pointer and deleted on leave. The QPointer field clears itself if
 * the label is destroyed elsewhere.
 */
#include "ui/widgets/status_hover_target.h"

#include <QEnterEvent>
#include <QLabel>

#include "ui/widgets/accessibility.h"

namespace qv::ui {
namespace {

constexpr int kMaxWidth = 340;
constexpr QPoint kOffset(-300, 20);

}  // namespace

StatusHoverTarget::StatusHoverTarget(QWidget* window, QWidget* parent) : QWidget(parent), window_(window) {
    installAccessibility();
    setMouseTracking(true);
}

void StatusHoverTarget::setFullText(const QString& text) {
    full_ = text;
    if (full_.isEmpty()) hideTooltip();
}

void StatusHoverTarget::hideTooltip() {
    if (tooltip_) tooltip_->deleteLater();
    tooltip_ = nullptr;
}

void StatusHoverTarget::enterEvent(QEnterEvent* event) {
    if (full_.isEmpty()) return;
    hideTooltip();
    tooltip_ = new QLabel(full_, window_);
    tooltip_->setObjectName(QStringLiteral("statusTooltip"));
    tooltip_->setTextFormat(Qt::PlainText);
    tooltip_->setWordWrap(true);
    tooltip_->setFixedWidth(kMaxWidth);
    // The style sheet's padding and border count only once it is polished.
    tooltip_->ensurePolished();
    // The height comes from wrapping at the fixed width, so long text grows downward rather than
    // wider.
    tooltip_->setFixedHeight(tooltip_->heightForWidth(kMaxWidth));
    place(event->globalPosition());
    tooltip_->show();
    tooltip_->raise();
}

void StatusHoverTarget::mouseMoveEvent(QMouseEvent* event) {
    if (tooltip_) place(event->globalPosition());
}

void StatusHoverTarget::leaveEvent(QEvent*) { hideTooltip(); }

void StatusHoverTarget::place(QPointF globalPointer) {
    // The label belongs to the window, so the pointer is mapped into window coordinates, then
    // shifted 300 left and 20 down.
    tooltip_->move(window_->mapFromGlobal(globalPointer.toPoint()) + kOffset);
}

}  // namespace qv::ui
