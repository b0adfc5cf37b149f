/*
 * Builds the read-only reference catalog from three tab-separated tables and answers
 * vendor-to-device queries. parseTable splits a table into checked rows. parsePrefix turns hex
 * prefix text into a left-aligned 48-bit value with its digit count. fillPrefixes combines the two
 * to load the virtualization and special-use prefix maps, rejecting duplicates. Device rules keep
 * table order, and deviceOf returns the first rule whose lower-case phrase occurs as whole words
 * in the organization name.
 */
#include "vendordb/catalog.h"

#include <algorithm>

#include <fmt/core.h>

#include "base/quote.h"
#include "base/text.h"
#include "vendordb/embedded_data.h"
#include "vendordb/text_util.h"

namespace qv::vendordb {

namespace {

template <typename T, typename Make>
std::expected<void, Error> fillPrefixes(PrefixMap<T>& map, std::string_view table, std::size_t fields,
                                        std::string_view name, Make make) {
    // Any bad row aborts the whole table, and the error is wrapped with the table's name so it
    // says which table failed.
    auto rows = parseTable(table, fields);
    if (!rows) return std::unexpected(Error::wrap(fmt::format("vendordb: {} table", name), rows.error()));
    for (const auto& row : *rows) {
        auto prefix = parsePrefix(row[0]);
        if (!prefix) return std::unexpected(Error::wrap(fmt::format("vendordb: {} table", name), prefix.error()));
        // A refused insert is reported as the prefix being listed twice, and the first such row
        // stops loading.
        if (!map.insert(prefix->first, prefix->second, make(row))) {
            return std::unexpected(Error(fmt::format("vendordb: {} table: prefix {} listed twice", name, quote(row[0]))));
        }
    }
    return {};
}

// " words ", so that a match of one within another covers whole words only.
std::string spaced(const std::string& words) {
    std::string out;
    out.reserve(words.size() + 2);
    // "tp link" becomes " tp link ", which is found in " tp link technologies ", while " link " is
    // not found in " linksys ".
    out += ' ';
    out += words;
    out += ' ';
    return out;
}

}  // namespace

std::expected<std::vector<std::vector<std::string_view>>, Error> parseTable(std::string_view text, std::size_t fields) {
    std::vector<std::vector<std::string_view>> rows;
    const auto lines = splitLines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const auto line = trimSpace(lines[n]);
        // Lines are trimmed first, so an indented "#" still marks a comment. n counts skipped
        // lines too, so errors cite the line as it stands in the text.
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string_view> row;
        for (std::size_t pos = 0; pos < line.size();) {
            // find gives npos after the last field and min clamps it to the end. Runs of tabs
            // yield empty pieces that are dropped, so "a\t\tb" is two fields.
            const auto end = std::min(line.find('\t', pos), line.size());
            if (end > pos) row.push_back(trimSpace(line.substr(pos, end - pos)));
            pos = end + 1;
        }
        // A field of spaces alone survives the split but trims to empty and is rejected here.
        if (row.size() != fields || std::ranges::any_of(row, [](auto f) { return f.empty(); })) {
            return std::unexpected(Error(fmt::format("line {}: expected {} tab-separated fields", n + 1, fields)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::expected<std::pair<Mac, int>, Error> parsePrefix(std::string_view text) {
    Mac value = 0;
    int nibbles = 0;
    // Colons may appear anywhere, so "525400" and "52:54:00" parse alike. More than 12 digits, or
    // any other character, fails.
    for (const char c : text) {
        if (c == ':') continue;
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (v < 0 || ++nibbles > 12) return std::unexpected(Error("invalid prefix " + quote(text)));
        value = (value << 4) | static_cast<Mac>(v);
    }
    if (nibbles == 0) return std::unexpected(Error("invalid prefix " + quote(text)));
    // "52:54:00" is 0x525400 with 6 nibbles, shifted left by 48 - 24 = 24 bits to fill the top of
    // the 48-bit value.
    return std::pair{value << (48 - 4 * nibbles), nibbles};
}

std::expected<Catalog, Error> Catalog::parse(std::string_view virtualization, std::string_view specialUse,
                                             std::string_view deviceVendors) {
    Catalog c;
    if (auto r = fillPrefixes(c.virtualization_, virtualization, 2, "virtualization",
                              [](const auto& row) {
                                  // fillPrefixes already parsed this prefix before calling make;
                                  // it is parsed again here only to store its printed form.
                                  const auto prefix = *parsePrefix(row[0]);
                                  return VirtualPlatform{std::string(row[1]), formatNibbles(prefix.first, prefix.second)};
                              });
        !r) {
        return std::unexpected(r.error());
    }
    if (auto r = fillPrefixes(c.specialUse_, specialUse, 3, "special-use",
                              [](const auto& row) { return SpecialUse{std::string(row[1]), std::string(row[2])}; });
        !r) {
        return std::unexpected(r.error());
    }
    auto rows = parseTable(deviceVendors, 3);
    if (!rows) return std::unexpected(Error::wrap("vendordb: device vendor table", rows.error()));
    for (const auto& row : *rows) {
        // Confidence must be one of these three words. The phrase is stored lower-cased and
        // space-wrapped to match how deviceOf builds its search text.
        if (row[2] != "high" && row[2] != "medium" && row[2] != "low") {
            return std::unexpected(Error("vendordb: device vendor table: invalid confidence " + quote(row[2])));
        }
        c.deviceRules_.push_back({spaced(lowerWords(row[0])), {std::string(row[1]), std::string(row[2])}});
    }
    return c;
}

std::expected<Catalog, Error> Catalog::builtin() {
    return parse(embedded::kVirtualization, embedded::kSpecialUse, embedded::kDeviceVendors);
}

const DeviceGuess* Catalog::deviceOf(std::string_view organization) const {
    const auto words = spaced(lowerWords(organization));
    // The first matching rule in table order wins, so a more specific phrase must be listed before
    // a general one that it contains.
    for (const auto& rule : deviceRules_) {
        if (words.find(rule.phrase) != std::string::npos) return &rule.guess;
    }
    return nullptr;
}

}  // namespace qv::vendordb
