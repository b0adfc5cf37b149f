#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apiclient/result.h"
#include "export/format.h"
#include "rows/row.h"

namespace qv::exports {

// Overview rows as the table shows them: vendor and device texts, the notes
// without the "-" placeholder.
std::vector<ExportRecord> rowRecords(const std::vector<rows::Row*>& rows, bool signedIn);
// Extract results: MAC, vendor, device, no IP, the country as the note.
std::vector<ExportRecord> extractRecords(const std::vector<apiclient::Result>& results);

// The non-empty texts among Vendor, Device, IP and Note joined by " / ".
std::string comment(const ExportRecord& record);
// Double quotes become apostrophes, line feeds spaces; trimmed; cut to its
// first 120 bytes (even inside a character).
std::string sanitizeNftComment(std::string_view text);

}  // namespace qv::exports
