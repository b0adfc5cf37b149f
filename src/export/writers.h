#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "apiclient/result.h"
#include "base/error.h"
#include "export/format.h"
#include "rows/row.h"

// Each writer returns the first write error of `out`, or nothing.
namespace qv::exports {

// Header "IP Address,Name,MAC Address,Vendor,Device,Signal", then one line per row.
std::optional<Error> writeCSV(std::ostream& out, const std::vector<rows::Row*>& rows, bool signedIn);
// Header "MAC Address,Vendor,Country,Device,Status", then one line per result.
std::optional<Error> writeExtractCSV(std::ostream& out, const std::vector<apiclient::Result>& results);

// A JSON array of one object per row / result, two-space indentation.
std::optional<Error> writeJSON(std::ostream& out, const std::vector<rows::Row*>& rows);
std::optional<Error> writeExtractJSON(std::ostream& out, const std::vector<apiclient::Result>& results);

// An nftables script defining the set "quorvalan_devices" of the records' MACs,
// each in colon form. A record whose MAC is not a MAC address is left out
// (one bad element would make nft refuse the whole file) and not counted as
// shown in the header; nonMACRecords tells the caller how many. Records
// with the same address (written two ways) make one element, the first's.
std::optional<Error> writeNftables(std::ostream& out, const std::vector<ExportRecord>& records, const ExportMeta& meta);
// A Zeek annotation file of tab-separated records.
std::optional<Error> writeZeek(std::ostream& out, const std::vector<ExportRecord>& records, const ExportMeta& meta);

}  // namespace qv::exports
