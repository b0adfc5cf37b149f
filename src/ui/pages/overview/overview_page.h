#pragma once

class QWidget;

namespace qv::ui {

class Controller;

// The overview page: header, control bar, metrics and status, the devices
// workspace with its table, empty and error states, and the footer. Fills
// the controller's overview fields; starts in the empty state.
QWidget* buildOverviewPage(Controller& c);

}  // namespace qv::ui
