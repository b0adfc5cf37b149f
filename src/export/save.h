#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/result.h"
#include "base/error.h"
#include "export/format.h"
#include "rows/row.h"

// The pure steps of the save flow: the writer that an extension selects, and
// the status line after a successful export.
namespace qv::exports {

// "csv", "json", "nft" or "zeek"; any other extension is an error.
std::optional<Error> writeOverview(std::ostream& out, std::string_view ext, const std::vector<rows::Row*>& rows,
                                   bool signedIn, const ExportMeta& meta);
std::optional<Error> writeExtract(std::ostream& out, std::string_view ext, const std::vector<apiclient::Result>& results,
                                  const ExportMeta& meta);

// "Exported 5 devices to f.csv." when every row was written, otherwise
// "Exported 3 of 5 devices to f.csv."; the file is named by its last path element.
std::string exportedStatus(long long exported, long long total, std::string_view path);

// How many of the rows / results the format `ext` leaves out: an nftables
// set takes MAC addresses only.
std::size_t overviewLeftOut(std::string_view ext, const std::vector<rows::Row*>& rows);
std::size_t extractLeftOut(std::string_view ext, const std::vector<apiclient::Result>& results);
// What the status adds about them: empty for none, otherwise for example
// " 2 devices without a MAC address were left out." or
// " 1 result that is not a MAC address was left out.".
std::string overviewLeftOutNote(std::size_t count);
std::string extractLeftOutNote(std::size_t count);

}  // namespace qv::exports
