/*
 * Builds the ExportRecord lists that the nftables and Zeek writers take, from overview rows or
 * from extract results. It also provides the helpers on them: joining a record's texts into one
 * comment, cleaning a comment for nftables, and putting a MAC text into colon form. nonMACRecords
 * counts the records whose MAC nftablesMAC rejects.
 */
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

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The twelve digits of `text` split at `separator` into `groups` groups of
// up to `width` digits, each left-padded with zeros; empty when it is not.
std::string digitsOf(std::string_view text, char separator, std::size_t groups, std::size_t minWidth,
                     std::size_t width) {
    std::string digits;
    std::size_t count = 0;
    // The loop also runs when start equals the size, so a trailing separator gives a last empty
    // group that the minWidth test rejects. count ends as the number of groups read.
    for (std::size_t start = 0; start <= text.size(); ++count) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        const std::string_view group = text.substr(start, end - start);
        if (group.size() < minWidth || group.size() > width || !std::ranges::all_of(group, isHexDigit)) return {};
        digits += std::string(width - group.size(), '0') + std::string(group);
        start = end + 1;
    }
    // Every group may pass and the text still fail: "1a:2b" has two groups where six are needed.
    return count == groups ? digits : std::string();
}

}  // namespace

std::optional<std::string> nftablesMAC(std::string_view text) {
    text = rows::trimSpace(text);
    std::string digits;
    // The separator is the first of colon, hyphen or dot that is found. In mixed notation the
    // other sign ends up inside a group and fails the width or hex test.
    if (text.find(':') != std::string_view::npos) digits = digitsOf(text, ':', 6, 1, 2);
    else if (text.find('-') != std::string_view::npos) digits = digitsOf(text, '-', 6, 1, 2);
    else if (text.find('.') != std::string_view::npos) digits = digitsOf(text, '.', 3, 4, 4);
    else digits = digitsOf(text, ' ', 1, 12, 12);
    // Each notation yields exactly twelve digits on success (6 by 2, 3 by 4, 1 by 12), so this
    // only catches the empty failure result.
    if (digits.size() != 12) return std::nullopt;
    digits = rows::lowerText(digits);
    std::string mac;
    for (std::size_t i = 0; i < 12; i += 2) {
        if (i > 0) mac += ':';
        mac.append(digits, i, 2);
    }
    return mac;
}

std::size_t nonMACRecords(const std::vector<ExportRecord>& records) {
    return static_cast<std::size_t>(
        std::ranges::count_if(records, [](const ExportRecord& r) { return !nftablesMAC(r.MAC); }));
}

}  // namespace qv::exports
