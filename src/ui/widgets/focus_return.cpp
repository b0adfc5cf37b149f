/*
 * Disabling saves two dynamic properties on the widget: whether it had focus and where Qt then
 * moved it. Enabling reads them back and takes the focus back only if it has not moved on since.
 */
#include "ui/widgets/focus_return.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace qv::ui {
namespace {

constexpr const char* kMovedTo = "qvFocusMovedTo";
constexpr const char* kHadFocus = "qvHadFocus";

}  // namespace

void setEnabledReturningFocus(QWidget* widget, bool enabled) {
    if (!enabled) {
        const bool hadFocus = widget->hasFocus();
        widget->setEnabled(false);
        widget->setProperty(kHadFocus, hadFocus);
        // Read after setEnabled(false), so this is where Qt put the focus; the QPointer turns null
        // if that widget is deleted.
        widget->setProperty(kMovedTo, QVariant::fromValue(QPointer<QWidget>(widget->window()->focusWidget())));
        return;
    }
    widget->setEnabled(true);
    if (!widget->property(kHadFocus).toBool()) return;
    widget->setProperty(kHadFocus, false);
    const auto movedTo = widget->property(kMovedTo).value<QPointer<QWidget>>();
    QWidget* now = widget->window()->focusWidget();
    // With no widget focused at all, taking the focus back displaces nobody.
    if (now == movedTo.data() || now == nullptr) widget->setFocus(Qt::OtherFocusReason);
}

}  // namespace qv::ui
