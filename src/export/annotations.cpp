#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "base/utf8.h"
#include "export/header.h"
#include "export/records.h"
#include "export/writers.h"

namespace qv::exports {
namespace {

std::optional<Error> writeAll(std::ostream& out, const std::string& text, const char* what) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) return Error(fmt::format("export: writing {} failed", what));
    return std::nullopt;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

// A Zeek field, "-" when empty. Backslashes, control characters (the tab
// separator and line breaks among them) and bytes that are not UTF-8 are
// written as \xHH, as Zeek itself escapes them, so that a text from outside
// can neither split a record nor reach a terminal as an escape sequence.
std::string zeekField(std::string_view text) {
    if (text.empty()) return "-";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto decoded = utf8::decode(text, i);
        const std::size_t length = std::max<std::size_t>(decoded.length, 1);
        if (decoded.length == 0 || isControl(decoded.codePoint) || text[i] == '\\') {
            for (std::size_t k = i; k < i + length; ++k) {
                out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[k]));
            }
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

}  // namespace

std::optional<Error> writeNftables(std::ostream& out, const std::vector<ExportRecord>& records, const ExportMeta& meta) {
    std::vector<std::string> elements;
    std::set<std::string> written;
    std::size_t leftOut = 0;
    for (const auto& record : records) {
        const auto mac = nftablesMAC(record.MAC);
        if (!mac) {
            ++leftOut;
            continue;
        }
        // One address written two ways is one element: the first row's.
        if (!written.insert(*mac).second) continue;
        std::string element = *mac;
        if (const auto note = sanitizeNftComment(comment(record)); !note.empty()) {
            element += " comment \"" + note + "\"";
        }
        elements.push_back(std::move(element));
    }
    ExportMeta counted = meta;
    counted.Shown -= static_cast<long long>(leftOut);
    const auto header = headerLines(counted);
    std::string text = "#!/usr/sbin/nft -f\n# " + header[0] + "\n# " + header[1] + "\n\n";
    text += "table bridge quorvalan {\n\tset quorvalan_devices {\n\t\ttype ether_addr\n";
    if (!elements.empty()) {
        text += "\t\telements = {\n";
        for (std::size_t i = 0; i < elements.size(); ++i) {
            text += "\t\t\t" + elements[i] + (i + 1 < elements.size() ? ",\n" : "\n");
        }
        text += "\t\t}\n";
    }
    text += "\t}\n}\n";
    return writeAll(out, text, "nftables");
}

std::optional<Error> writeZeek(std::ostream& out, const std::vector<ExportRecord>& records, const ExportMeta& meta) {
    const auto header = headerLines(meta);
    std::string text = "# " + header[0] + "\n# " + header[1] + "\n";
    text += "#separator \\x09\n#unset_field\t-\n#empty_field\t(empty)\n";
    text += "#fields\tmac\tvendor\tdevice\tip\tnote\n#types\tstring\tstring\tstring\tstring\tstring\n";
    for (const auto& r : records) {
        text += fmt::format("{}\t{}\t{}\t{}\t{}\n", zeekField(r.MAC), zeekField(r.Vendor), zeekField(r.Device),
                            zeekField(r.IP), zeekField(r.Note));
    }
    return writeAll(out, text, "Zeek");
}

}  // namespace qv::exports
