#pragma once

#include <functional>
#include <span>

class QWidget;

namespace qv::exports {
struct ExportFormat;
}

namespace qv::ui {

// The "Export visible results" chooser over `formats`, the first selected.
// "Choose save location…" is disabled when nothing is visible; it closes the
// chooser and only then calls `onSave` with the chosen format's index.
void showExportChooser(QWidget* window, int visibleRows, std::span<const exports::ExportFormat> formats,
                       const std::function<void(int format)>& onSave);

}  // namespace qv::ui
