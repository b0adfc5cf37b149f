#include "ui/widgets/importance.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace qv::ui {

void setImportance(QWidget* widget, const char* importance) {
    if (widget->property("importance").toString() == QLatin1String(importance)) return;
    widget->setProperty("importance", QLatin1String(importance));
    // A dynamic property takes effect in the style sheet only on a new polish.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace qv::ui
