#pragma once

class QDialog;

namespace qv::ui {

class Controller;

// The "Third-party licenses" dialog, built but not shown: the notices of
// legal::Entries in a list beside a pane showing the chosen one, the first
// chosen at the start.
QDialog* newLicensesDialog(Controller& c);

// Shows that dialog modally.
void showLicensesDialog(Controller& c);

}  // namespace qv::ui
