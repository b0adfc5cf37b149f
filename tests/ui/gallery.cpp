// Renders the account states of the window offscreen into PNG files for a
// designer's eye: the overview's notice and the settings page signed out and
// signed in, and the sign-in dialog empty, refusing a blank key and saving;
// each in light and dark. Over an in-memory key store and a scratch
// preference file: it touches neither the user's settings nor the keyring.
// Usage: ui_gallery OUT_DIR
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "settings/fake_credentials.h"
#include "settings/preferences.h"
#include "ui/dialogs/sign_in_dialog.h"
#include "ui/scan/scripted_scan.h"
#include "ui/window/main_window.h"
#include "ui/window/new_window.h"

namespace {

using namespace qv;

void save(QWidget& widget, const QDir& out, const QString& name) {
    QCoreApplication::processEvents();
    const QString file = out.filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(file)) {
        std::fprintf(stderr, "ui_gallery: cannot write %s\n", qPrintable(file));
        std::exit(1);
    }
    std::printf("wrote %s\n", qPrintable(file));
}

void renderStates(const QDir& out, const QString& variant, bool signedIn) {
    QTemporaryDir scratch;
    auto prefs = settings::Preferences::Open(scratch.filePath(QStringLiteral("prefs.json")).toStdString()).value();
    (void)prefs->SetText("quorvalan.theme", variant.toStdString());
    (void)prefs->SetText("quorvalan.baseURL", "http://127.0.0.1:9");
    auto keys = std::make_shared<settings::testing::FakeCredentialEntry>();
    if (signedIn) keys->secret = "qv_live_gallery";
    ui::WindowDeps deps;
    deps.prefs = prefs;
    deps.apiKeyEntry = keys;
    deps.scanSource = ui::testing::ScriptedScan({}).source();  // never the machine's network
    auto window = ui::NewWindow(*qApp, std::move(deps));
    window->resize(1120, 660);
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    const QString state = signedIn ? QStringLiteral("signed-in") : QStringLiteral("signed-out");
    ui::Controller& c = window->controller();
    save(*window, out, QStringLiteral("overview-%1-%2").arg(state, variant));
    c.showSettingsPage();
    save(*window, out, QStringLiteral("settings-%1-%2").arg(state, variant));
    if (signedIn) return;

    c.onSignIn();
    auto* dialog = window->findChild<ui::SignInDialog*>();
    (void)QTest::qWaitForWindowExposed(dialog);
    save(*dialog, out, QStringLiteral("sign-in-empty-%1").arg(variant));
    dialog->saveButton()->click();
    save(*dialog, out, QStringLiteral("sign-in-invalid-%1").arg(variant));
    const Context unlock;
    keys->writeGate = unlock;
    dialog->keyEntry()->setText(QStringLiteral("qv_live_gallery"));
    dialog->saveButton()->click();
    save(*dialog, out, QStringLiteral("sign-in-saving-%1").arg(variant));
    dialog->reject();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_gallery OUT_DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const QString& variant : {QStringLiteral("light"), QStringLiteral("dark")}) {
        for (const bool signedIn : {false, true}) renderStates(out, variant, signedIn);
    }
    return 0;
}
