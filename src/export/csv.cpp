#include <array>
#include <string_view>

#include "base/utf8.h"
#include "export/extract_text.h"
#include "export/writers.h"
#include "rows/text.h"

namespace qv::exports {
namespace {

bool needsQuotes(std::string_view field) {
    if (field.empty()) return false;
    if (field == "\\.") return true;
    if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
    const auto first = utf8::decode(field, 0);
    return first.length != 0 && rows::isSpace(first.codePoint);
}

// Host names, hints and the service's texts come from outside; a spreadsheet
// would run such a text as a formula when it starts like one, so it gets a
// leading apostrophe. The one text of our own that starts so, the "-"
// placeholder, is no formula and stays.
std::string defused(std::string_view field) {
    if (field.empty() || field == "-" || std::string_view("=+-@\t\r").find(field.front()) == std::string_view::npos) {
        return std::string(field);
    }
    // Appended, not "'" + string: GCC 12 at -O3 warns falsely about the latter.
    std::string out(1, '\'');
    out.append(field);
    return out;
}

void appendField(std::string& line, std::string_view text) {
    const std::string field = defused(text);
    if (!needsQuotes(field)) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

// Writes one record; false once the stream has failed.
template <std::size_t N>
bool writeRecord(std::ostream& out, const std::array<std::string, N>& fields) {
    std::string line;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) line += ',';
        appendField(line, fields[i]);
    }
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    return static_cast<bool>(out);
}

Error writeError() { return Error("export: writing CSV failed"); }

}  // namespace

std::optional<Error> writeCSV(std::ostream& out, const std::vector<rows::Row*>& rowList, bool signedIn) {
    const std::array<std::string, 6> header = {"IP Address", "Name", "MAC Address", "Vendor", "Device", "Signal"};
    if (!writeRecord(out, header)) return writeError();
    for (const rows::Row* row : rowList) {
        const std::array<std::string, 6> fields = {row->IP, rows::nameCell(*row), row->MAC,
                                                   rows::vendorCell(*row, signedIn), rows::deviceCell(*row),
                                                   rows::notesCell(*row)};
        if (!writeRecord(out, fields)) return writeError();
    }
    return std::nullopt;
}

std::optional<Error> writeExtractCSV(std::ostream& out, const std::vector<apiclient::Result>& results) {
    const std::array<std::string, 5> header = {"MAC Address", "Vendor", "Country", "Device", "Status"};
    if (!writeRecord(out, header)) return writeError();
    for (const auto& r : results) {
        if (!writeRecord(out, extractResultColumns(r))) return writeError();
    }
    return std::nullopt;
}

}  // namespace qv::exports
