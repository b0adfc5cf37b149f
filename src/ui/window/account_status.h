#pragma once

#include <QString>

#include "settings/api_key.h"

namespace qv::ui {

class Controller;

// What the sidebar and the settings page say about the account: signed in,
// or why not and what the user can do about it.
struct AccountTexts {
    QString heading;
    QString sidebarDetail;
    QString pageHint;
    bool canUnlock = false;  // offer "Unlock": a key may wait in a locked keyring
};

AccountTexts accountTexts(bool signedIn, const settings::KeyringState& keyring);

// Asks the desktop to unlock the keyring (the user pressed "Unlock"); the
// window follows the outcome, and a failure other than a dismissed prompt is
// shown in the status line.
void unlockKeyring(Controller& c);

}  // namespace qv::ui
