/*
 * Runs the save dialog and writes the export into memory through the caller's writer before
 * putting the file on disk atomically. Any failure is shown as an error on the controller and
 * yields nullopt.
 */
#include "ui/export/save_flow.h"

#include <sstream>

#include "export/header.h"
#include "platform/atomic_file.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"

namespace qv::ui {

std::optional<QString> saveExport(Controller& c, std::string_view ext, const ExportWriter& write) {
    const QString path = c.chooseSaveFile(QString::fromStdString(exports::defaultExportName(ext)));
    // An empty path means the user cancelled the save dialog, which is not an error.
    if (path.isEmpty()) return std::nullopt;
    // Written in memory first, so a failed write leaves an existing file whole.
    std::ostringstream content;
    // A writer error stops the flow before any file is touched.
    if (const auto failed = write(content)) {
        c.showError(QStringLiteral("Export failed"), QString::fromStdString(failed->message()));
        return std::nullopt;
    }
    const auto saved = platform::saveFileAtomically(path.toStdString(), content.view());
    if (!saved) {
        c.showError(QStringLiteral("Export failed"), QString::fromStdString(saved.error().message()));
        return std::nullopt;
    }
    return path;
}

}  // namespace qv::ui
