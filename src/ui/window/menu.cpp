/*
 * Builds the window's File and Help menus. Each item is a QAction whose triggered signal runs a
 * controller operation, with the menu as the connection's context, so the connections end with the
 * menu. Items for operations that pages install later go through whenSet, which checks at trigger
 * time whether the function has been set.
 */
#include "ui/window/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/dialogs/about_dialog.h"
#include "ui/window/controller.h"
#include "ui/dialogs/licenses_dialog.h"
#include "ui/window/main_window.h"

namespace qv::ui {
namespace {

// Runs an operation of a later page when it has been installed.
template <typename... Args>
std::function<void()> whenSet(const std::function<void(Args...)>& op, Args... args) {
    // The function is captured by reference, so one installed on the controller after the menu is
    // built is still found. The function must outlive the menu, as a controller member does.
    return [&op, args...] {
        if (op) op(args...);
    };
}

QAction* add(QMenu* menu, const QString& text, std::function<void()> action, QKeySequence shortcut = {}) {
    QAction* item = menu->addAction(text);
    // The default empty key sequence leaves an item without a shortcut.
    item->setShortcut(shortcut);
    QObject::connect(item, &QAction::triggered, menu, std::move(action));
    return item;
}

}  // namespace

void buildMenu(Controller& c) {
    QMenuBar* bar = c.window->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    add(file, QStringLiteral("About"), [&c] { showAbout(c); })->setIcon(c.logo);
    add(file, QStringLiteral("Settings…"), [&c] { c.showSettingsPage(); }, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    file->addSeparator();
    add(file, QStringLiteral("Scan Network"), [&c] { c.onScan(); }, QKeySequence(Qt::CTRL | Qt::Key_R));
    add(file, QStringLiteral("Sign In…"), whenSet(c.onSignIn));
    file->addSeparator();
    add(file, QStringLiteral("Scan History…"), [&c] { c.showHistoryPage(); }, QKeySequence(Qt::CTRL | Qt::Key_Y));
    add(file, QStringLiteral("Extract MACs from Text…"), [&c] { c.onExtractText(); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    add(file, QStringLiteral("Share Scan Results…"), whenSet(c.onShareScan), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // The numbers index exportFormats, so each index must be the entry whose format the item's
    // label names.
    add(file, QStringLiteral("Export as CSV…"), [&c] { c.exportDevices(0); }, QKeySequence(Qt::CTRL | Qt::Key_E));
    add(file, QStringLiteral("Export as JSON…"), [&c] { c.exportDevices(1); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    add(file, QStringLiteral("Export as nftables set…"), [&c] { c.exportDevices(2); });
    add(file, QStringLiteral("Export as Zeek annotation…"), [&c] { c.exportDevices(3); });
    file->addSeparator();
    add(file, QStringLiteral("Close Window"), [&c] { c.onCloseRequested(); }, QKeySequence(Qt::CTRL | Qt::Key_W));

    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    // The paths are appended to the website address by openWebsite.
    add(help, QStringLiteral("Documentation"), [&c] { c.openWebsite(QStringLiteral("/docs")); });
    add(help, QStringLiteral("Get an API key…"), [&c] { c.openWebsite(QStringLiteral("/signup")); });
    help->addSeparator();
    add(help, QStringLiteral("Licenses"), [&c] { showLicensesDialog(c); });
}

}  // namespace qv::ui
