#include "export/records.h"

#include <algorithm>

#include "export/extract_text.h"
#include "rows/text.h"

namespace qv::exports {

std::vector<ExportRecord> rowRecords(const std::vector<rows::Row*>& rows, bool signedIn) {
    std::vector<ExportRecord> out;
    out.reserve(rows.size());
    for (const rows::Row* row : rows) {
        auto note = rows::notesCell(*row);
        if (note == "-") note.clear();
        out.push_back({row->MAC, rows::vendorCell(*row, signedIn), rows::deviceCell(*row), row->IP, std::move(note)});
    }
    return out;
}

std::vector<ExportRecord> extractRecords(const std::vector<apiclient::Result>& results) {
    std::vector<ExportRecord> out;
    out.reserve(results.size());
    for (const auto& r : results) {
        out.push_back({extractMAC(r), extractVendor(r), extractDevice(r), "", valueOr(r.Country, "")});
    }
    return out;
}

std::string comment(const ExportRecord& record) {
    std::string out;
    for (const std::string* part : {&record.Vendor, &record.Device, &record.IP, &record.Note}) {
        if (part->empty()) continue;
        if (!out.empty()) out += " / ";
        out += *part;
    }
    return out;
}

std::string sanitizeNftComment(std::string_view text) {
    std::string out(text);
    std::ranges::replace(out, '"', '\'');
    std::ranges::replace(out, '\n', ' ');
    out = std::string(rows::trimSpace(out));
    if (out.size() > 120) out.resize(120);
    return out;
}

}  // namespace qv::exports
