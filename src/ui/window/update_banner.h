#pragma once

class QWidget;

namespace qv::ui {

class Controller;
struct UpdateOffer;

// The strip across the top of the window that announces a newer release;
// fills the controller's banner fields. Starts visible: the caller hides it.
QWidget* buildUpdateBanner(Controller& c);

// Shows the banner for `offer`.
void showUpdateOffer(Controller& c, const UpdateOffer& offer);

// Runs the controller's update check off the interface thread with the
// stored base URL and shows the banner when it finds a newer release.
void checkForUpdate(Controller& c);

}  // namespace qv::ui
