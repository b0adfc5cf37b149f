#pragma once

class QWidget;

namespace qv::ui {

class Controller;

// The settings page: appearance (the theme, applied at once), the API
// connection (sign in, change or disconnect the key), privacy (community
// reporting) and about. Every change is stored at once. Sets
// Controller::settingsAccountRefresh, which refreshSignInButton runs so that
// the account texts follow a key changed from anywhere.
QWidget* buildSettingsPage(Controller& c);

}  // namespace qv::ui
