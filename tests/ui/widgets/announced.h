#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace qv::ui::testing {

// The last outcome announced to assistive technology in `window`: the name
// of its notification, as a screen reader reads it. Empty when none was.
inline QString announced(const QWidget* window) {
    for (QObject* child : window->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        QAccessibleInterface* a11y = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        if (a11y && a11y->role() == QAccessible::Notification) return a11y->text(QAccessible::Name);
    }
    return {};
}

}  // namespace qv::ui::testing
