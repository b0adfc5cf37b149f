/*
 * Maps the sign-in state and keyring status to the texts the window shows, and asks the store to
 * unlock the keyring. The unlock reply is posted back to the UI thread and acts only if the main
 * window still exists; it then refreshes the sign-in button whatever the outcome.
 */
#include "ui/window/account_status.h"

#include <QPointer>

#include "settings/settings.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"
#include "ui/window/post.h"

namespace qv::ui {

AccountTexts accountTexts(bool signedIn, const settings::KeyringState& keyring) {
    using Status = settings::KeyringState::Status;
    // A configured key wins over any keyring status.
    if (signedIn) {
        return {QStringLiteral("API key configured"), QStringLiteral("Vendor intelligence available"),
                QStringLiteral("Vendor and device lookups are available when the service responds."), false};
    }
    switch (keyring.status) {
        case Status::Locked:
            return {QStringLiteral("Keyring locked"), QStringLiteral("Unlock it to use a stored API key"),
                    QStringLiteral("Your keyring is locked. Unlock it to use the key stored there."),
                    true};
        case Status::NoService:
            return {QStringLiteral("No keyring service"),
                    QStringLiteral("Install and start gnome-keyring to keep an API key"),
                    QStringLiteral("No keyring service: install and start gnome-keyring to store a key."),
                    false};
        case Status::Failed:
            // The store's own words can be long: the sign-in dialog shows them in full.
            return {QStringLiteral("Keyring unavailable"), QStringLiteral("Your keyring did not answer"),
                    QStringLiteral("Your keyring did not answer. Sign in to try again."), false};
        // Unknown and Open fall through to the plain not-signed-in texts below.
        case Status::Unknown:
        case Status::Open: break;
    }
    return {QStringLiteral("Not signed in"), QStringLiteral("Connect a key for vendor lookups"),
            QStringLiteral("Connect an API key to enable vendor and device lookups."), false};
}

void unlockKeyring(Controller& c) {
    // The window is held through a QPointer, so a reply that arrives after the window is gone does
    // nothing.
    c.store->UnlockKeyring(Context(), [window = QPointer<MainWindow>(c.window)](std::expected<void, Error> outcome) {
        postToUi([window, outcome = std::move(outcome)] {
            if (!window) return;
            Controller& c = window->controller();
            // A cancelled unlock leaves the status line alone; any other failure puts the error's
            // message there.
            if (!outcome && !outcome.error().isCanceled()) c.setStatus(QString::fromStdString(outcome.error().message()));
            c.refreshSignInButton();
        });
    });
}

}  // namespace qv::ui
