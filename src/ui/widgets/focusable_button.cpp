#include "ui/widgets/focusable_button.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/widgets/themed_surface.h"

namespace qv::ui {
namespace {

constexpr qreal kRingWidth = 2;

}  // namespace

FocusableButton::FocusableButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
}

void FocusableButton::keyPressEvent(QKeyEvent* event) {
    // Stock buttons take only Space outside dialogs; these stand for links
    // and choices, which Enter activates too.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat()) click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FocusableButton::paintFocusRing(QPainter& painter, qreal cornerRadius) const {
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    // "primary" rather than the translucent "focus" colour: the ring must
    // stand out from the page for keyboard users.
    ThemedSurface::paint(painter, rect(), {}, "primary", kRingWidth, CornerRadii::all(cornerRadius));
}

}  // namespace qv::ui
