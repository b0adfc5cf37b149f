// The overview's save flow: the Controller's exportDevices.

#include <chrono>
#include <vector>

#include "export/format.h"
#include "export/save.h"
#include "ui/export/save_flow.h"
#include "ui/pages/overview/results_model.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"
#include "ui/pages/overview/scan_status_line.h"
#include "ui/widgets/announcer.h"

namespace qv::ui {

// An index outside the known export formats is ignored with no message.
void Controller::exportDevices(int format) {
    if (format < 0 || static_cast<std::size_t>(format) >= exports::exportFormats.size()) return;
    // Refreshes the table first, since its model's visible rows are what gets exported.
    refreshTable();
    // Copies, not pointers into `rows`: a scan that starts while the save
    // dialog runs its own event loop (the watch's) replaces the rows.
    std::vector<rows::Row> shownRows;
    // Two steps: copy each visible row, then point into the copies, because writeOverview takes
    // pointers but must not see rows a new scan replaces.
    shownRows.reserve(tableModel->visibleRows().size());
    for (const rows::Row* row : tableModel->visibleRows()) shownRows.push_back(*row);
    std::vector<rows::Row*> visible;
    visible.reserve(shownRows.size());
    for (rows::Row& row : shownRows) visible.push_back(&row);
    if (visible.empty()) {
        // Tells the two empty cases apart: no scan results at all, or results that the search and
        // filter hide.
        inform(QStringLiteral("Nothing to export"), rows.empty()
                                                        ? QStringLiteral("Run a scan first. There are no results yet.")
                                                        : QStringLiteral("No devices match the current search and filter."));
        return;
    }
    // Read once before the save dialog opens, so one key state decides the whole file.
    const bool withKey = signedIn();
    const exports::ExportMeta meta{.When = std::chrono::system_clock::now(),
                                   .Shown = static_cast<long long>(visible.size()),
                                   .Total = static_cast<long long>(rows.size()),
                                   .Filter = rows::filterNote(deviceFilter)};
    const std::string_view ext = exports::exportFormats[static_cast<std::size_t>(format)].Ext;
    const auto path = saveExport(*this, ext, [&](std::ostream& out) {
        return exports::writeOverview(out, ext, visible, withKey, meta);
    });
    if (!path) return;
    // Some formats leave rows out. With 10 shown and 2 left out, the status reports 8 of the total
    // and appends a note about the 2.
    const std::size_t leftOut = exports::overviewLeftOut(ext, visible);
    setStatus(QString::fromStdString(
        exports::exportedStatus(meta.Shown - static_cast<long long>(leftOut), meta.Total, path->toStdString()) +
        exports::overviewLeftOutNote(leftOut)));
    announce(statusLine, statusLine->text());
}

}  // namespace qv::ui
