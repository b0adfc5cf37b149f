#pragma once

namespace qv::ui {

class Controller;

// The modal "About" dialog: the icon, name, version and a call-out that
// links to the service's website.
void showAbout(Controller& c);

}  // namespace qv::ui
