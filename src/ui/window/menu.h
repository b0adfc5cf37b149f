#pragma once

namespace qv::ui {

class Controller;

// Installs the "File" and "Help" menus, with their shortcuts, on the window.
void buildMenu(Controller& c);

}  // namespace qv::ui
