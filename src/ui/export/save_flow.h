#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

#include "base/error.h"

namespace qv::ui {

class Controller;

// Writes an export into `out`; the write error, or nothing.
using ExportWriter = std::function<std::optional<Error>(std::ostream& out)>;

// The save dialog with the suggested name for `ext`, then the file written
// whole (or not at all) by `write`. A failure is shown in an error dialog.
// Returns the chosen path after a successful save; nullopt when cancelled
// or failed.
std::optional<QString> saveExport(Controller& c, std::string_view ext, const ExportWriter& write);

}  // namespace qv::ui
