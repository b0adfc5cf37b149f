#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "export/format.h"

namespace qv::exports {

// "quorvalan export - YYYY-MM-DD HH:MM:SS" (local time) and
// "<shown> of <total> rows" plus " (filter: <filter>)" when one is active.
std::array<std::string, 2> headerLines(const ExportMeta& meta);

// "quorvalan-scan-YYYY-MM-DD-HHMMSS.<ext>" in local time.
std::string defaultExportName(std::string_view ext,
                              std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace qv::exports
