#include "discover/ssdp.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "base/text.h"

namespace qv::discover {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A field name is an HTTP token: no spaces, no separators.
bool isToken(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool alnum = isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
    }
    return true;
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "HTTP/1.x NNN" optionally followed by a space and a reason phrase.
bool isStatusLine(std::string_view line) {
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || !isDigit(line[7]) || line[8] != ' ') return false;
    if (!isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11])) return false;
    return line.size() == 12 || line[12] == ' ';
}

// Lines end with CRLF or a bare LF; nullopt once no complete line is left.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}
    std::optional<std::string_view> next() {
        const auto end = rest_.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        auto line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

private:
    std::string_view rest_;
};

}  // namespace

std::optional<SSDPHint> parseSSDPResponse(std::string_view datagram, std::string_view senderIP) {
    Lines lines(datagram);
    const auto status = lines.next();
    if (!status || !isStatusLine(*status)) return std::nullopt;

    SSDPHint hint;
    hint.IP = senderIP;
    const std::pair<std::string_view, std::string*> wanted[] = {
        {"Server", &hint.Server}, {"Location", &hint.Location}, {"ST", &hint.SearchTarget}, {"USN", &hint.USN}};
    bool seen[std::size(wanted)] = {};
    std::string* current = nullptr;  // the value that a folded line continues, when it is one we keep
    bool anyField = false;

    for (;;) {
        const auto line = lines.next();
        if (!line || line->size() > kMaxSSDPHeaderBytes) return std::nullopt;  // no end, or a flood's header
        if (line->empty()) return hint;
        if (line->front() == ' ' || line->front() == '\t') {
            // Obsolete line folding: the line continues the previous field's value.
            if (!anyField) return std::nullopt;
            const auto more = trim(*line);
            if (current == nullptr || more.empty()) continue;
            if (!current->empty()) *current += ' ';
            *current += more;
            if (current->size() > kMaxSSDPHeaderBytes) return std::nullopt;
            continue;
        }
        const auto colon = line->find(':');
        if (colon == std::string_view::npos || !isToken(line->substr(0, colon))) return std::nullopt;
        anyField = true;
        current = nullptr;
        for (std::size_t i = 0; i < std::size(wanted); ++i) {
            if (!seen[i] && equalsIgnoringCase(line->substr(0, colon), wanted[i].first)) {
                seen[i] = true;
                current = wanted[i].second;
                *current = trim(line->substr(colon + 1));
            }
        }
    }
}

}  // namespace qv::discover
