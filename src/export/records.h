#pragma once

#include <optional>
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

// The MAC in the colon form nftables reads ("00:1a:2b:3c:4d:5e") when `text`
// is six bytes in a usual notation: hex pairs (or single digits) between
// colons or hyphens, groups of four between dots, or twelve bare digits,
// with surrounding white space; nullopt otherwise.
std::optional<std::string> nftablesMAC(std::string_view text);
// How many of `records` an nftables set leaves out, not being MAC addresses.
std::size_t nonMACRecords(const std::vector<ExportRecord>& records);

}  // namespace qv::exports
