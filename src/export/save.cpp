/*
 * Sends an export to the writer its extension names, for overview rows or for extract results, and
 * builds the status line after a save. CSV and JSON take the rows or results as they are; nftables
 * and Zeek take ExportRecord lists plus the header metadata. The left-out helpers count what an
 * nftables set skips, and their notes start with a space so they can follow the status sentence.
 */
#include "export/save.h"

#include <fmt/format.h>

#include <filesystem>

#include "base/quote.h"
#include "export/records.h"
#include "export/writers.h"
#include "rows/words.h"

namespace qv::exports {
namespace {

Error unknownFormat(std::string_view ext) { return Error("export: unknown format " + quote(ext)); }

}  // namespace

std::optional<Error> writeOverview(std::ostream& out, std::string_view ext, const std::vector<rows::Row*>& rows,
                                   bool signedIn, const ExportMeta& meta) {
    if (ext == "csv") return writeCSV(out, rows, signedIn);
    if (ext == "json") return writeJSON(out, rows);
    if (ext == "nft") return writeNftables(out, rowRecords(rows, signedIn), meta);
    if (ext == "zeek") return writeZeek(out, rowRecords(rows, signedIn), meta);
    return unknownFormat(ext);
}

std::optional<Error> writeExtract(std::ostream& out, std::string_view ext, const std::vector<apiclient::Result>& results,
                                  const ExportMeta& meta) {
    if (ext == "csv") return writeExtractCSV(out, results);
    if (ext == "json") return writeExtractJSON(out, results);
    if (ext == "nft") return writeNftables(out, extractRecords(results), meta);
    if (ext == "zeek") return writeZeek(out, extractRecords(results), meta);
    return unknownFormat(ext);
}

std::string exportedStatus(long long exported, long long total, std::string_view path) {
    // filename() keeps only the last path element, so "/tmp/a/scan.csv" gives "scan.csv".
    const std::string name = std::filesystem::path(path).filename().string();
    if (exported == total) return fmt::format("Exported {} to {}.", rows::pluralDevices(exported), name);
    return fmt::format("Exported {} of {} devices to {}.", exported, total, name);
}

std::size_t overviewLeftOut(std::string_view ext, const std::vector<rows::Row*>& rows) {
    // signedIn is passed as false because only each record's MAC is tested; the vendor text plays
    // no part.
    return ext == "nft" ? nonMACRecords(rowRecords(rows, false)) : 0;
}

std::size_t extractLeftOut(std::string_view ext, const std::vector<apiclient::Result>& results) {
    // Every other format keeps all records, so it leaves out none.
    return ext == "nft" ? nonMACRecords(extractRecords(results)) : 0;
}

std::string overviewLeftOutNote(std::size_t count) {
    if (count == 0) return {};
    if (count == 1) return " 1 device without a MAC address was left out.";
    return fmt::format(" {} devices without a MAC address were left out.", count);
}

std::string extractLeftOutNote(std::size_t count) {
    if (count == 0) return {};
    if (count == 1) return " 1 result that is not a MAC address was left out.";
    return fmt::format(" {} results that are not MAC addresses were left out.", count);
}

}  // namespace qv::exports
