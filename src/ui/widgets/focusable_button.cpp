#include "ui/widgets/focusable_button.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "ui/widgets/themed_surface.h"

namespace qv::ui {
namespace {

constexpr qreal kRingWidth = 2;
// A gap the width of the ring between the outline and an inner ring.
constexpr qreal kInnerRingInset = 1 + kRingWidth;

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

void FocusableButton::paintFocusRing(QPainter& painter, qreal cornerRadius, Ring ring) const {
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    // "primary" rather than the translucent "focus" colour: the ring must
    // stand out from the page for keyboard users.
    const qreal inset = ring == Ring::inner ? kInnerRingInset : 0;
    ThemedSurface::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), {}, "primary", kRingWidth,
                         CornerRadii::all(std::max<qreal>(cornerRadius - inset, 0)));
}

}  // namespace qv::ui
