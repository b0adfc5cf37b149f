#pragma once

class QWidget;

namespace qv::ui {

// Enables or disables `widget`. Qt moves the keyboard focus off a widget it
// disables; when that widget is enabled again and the focus is still where Qt
// put it, the focus comes back, so a keyboard or screen-reader user stays on
// the button that they pressed.
void setEnabledReturningFocus(QWidget* widget, bool enabled);

}  // namespace qv::ui
