/*
 * Opens a ShareDialog over the counts of the current rows, parented to the main window and deleted
 * once it finishes. With no rows it shows an explanation and returns nullptr instead.
 */
#include "ui/window/share_scan.h"

#include "share/summary.h"
#include "ui/dialogs/share_dialog.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"

namespace qv::ui {

ShareDialog* shareScan(Controller& c) {
    if (c.rows.empty()) {
        c.inform(QStringLiteral("Nothing to share"), QStringLiteral("Run a scan first. There are no results yet."));
        return nullptr;
    }
    auto* dialog = new ShareDialog(
        share::countRows(c.rows), [&c](const QUrl& url) { c.openURL(url); }, c.window);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

}  // namespace qv::ui
