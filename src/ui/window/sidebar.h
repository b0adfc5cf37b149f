#pragma once

class QWidget;

namespace qv::ui {

class Controller;

// The 208-wide column at the window's left: the brand, the navigation
// entries and the account status. Fills the controller's nav and status fields.
QWidget* buildSidebar(Controller& c);

}  // namespace qv::ui
