#pragma once

#include <QString>

class QWidget;

namespace qv::ui {

// Tells assistive technology of an outcome that a sighted user sees appear
// (a scan's end, a saved export, a copied link, an error line), so that a
// screen reader reads `text` out once without the focus moving. `near` is a
// widget of the window or dialog that shows the outcome.
void announce(QWidget* near, const QString& text);

}  // namespace qv::ui
