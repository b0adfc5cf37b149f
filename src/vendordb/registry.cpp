#include "vendordb/registry.h"

#include <fstream>
#include <sstream>

#include "base/quote.h"
#include "base/text.h"
#include "vendordb/text_util.h"

namespace qv::vendordb {

namespace {

int expectedNibbles(BlockType type) {
    switch (type) {
        case BlockType::MAL:
        case BlockType::CID: return 6;
        case BlockType::MAM: return 7;
        case BlockType::MAS:
        case BlockType::IAB: return 9;
    }
    return 0;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

std::optional<Mac> hexDigits(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    Mac value = 0;
    for (const char c : text) {
        if (!isHex(c)) return std::nullopt;
        value = (value << 4) | static_cast<Mac>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// A listing as read, before its prefix is worked out.
struct Listing {
    std::string_view hex;     // "20-85-93" of the "(hex)" line
    std::string_view base16;  // "B00000-BFFFFF" or "208593" of the "(base 16)" line
    std::string_view organization;
    std::string_view lastAddressLine;
    bool hasBase16 = false;
};

std::optional<Assignment> assignmentOf(const Listing& listing, BlockType type) {
    if (!listing.hasBase16 || listing.hex.size() != 8 || listing.hex[2] != '-' || listing.hex[5] != '-') {
        return std::nullopt;
    }
    const std::string ouiDigits = std::string(listing.hex.substr(0, 2)) + std::string(listing.hex.substr(3, 2)) +
                                  std::string(listing.hex.substr(6, 2));
    const auto oui = hexDigits(ouiDigits);
    if (!oui) return std::nullopt;

    Assignment a;
    a.type = type;
    const auto dash = listing.base16.find('-');
    if (dash == std::string_view::npos) {
        const auto whole = hexDigits(listing.base16);
        if (listing.base16.size() != 6 || whole != oui) return std::nullopt;
        a.nibbles = 6;
        a.prefix = *oui << 24;
    } else {
        // The assigned bits are the digits that the range's two ends share.
        const auto low = listing.base16.substr(0, dash);
        const auto high = listing.base16.substr(dash + 1);
        if (low.size() != 6 || high.size() != 6 || !hexDigits(low) || !hexDigits(high)) return std::nullopt;
        std::size_t shared = 0;
        while (shared < 6 && low[shared] == high[shared]) ++shared;
        for (std::size_t i = shared; i < 6; ++i) {
            if (low[i] != '0' || (high[i] != 'F' && high[i] != 'f')) return std::nullopt;
        }
        a.nibbles = 6 + static_cast<int>(shared);
        a.prefix = (*oui << 24) | (*hexDigits(low) & ~((Mac{1} << (4 * (6 - shared))) - 1));
    }
    if (a.nibbles != expectedNibbles(type)) return std::nullopt;

    if (!listing.organization.empty() && listing.organization != "Private") {
        a.organization = std::string(listing.organization);
    }
    const auto country = listing.lastAddressLine;
    if (country.size() == 2 && country[0] >= 'A' && country[0] <= 'Z' && country[1] >= 'A' && country[1] <= 'Z') {
        a.country = std::string(country);
    }
    return a;
}

std::expected<std::string, Error> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(Error("cannot open " + quote(path.string())));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::unexpected(Error("cannot read " + quote(path.string())));
    return std::move(text).str();
}

}  // namespace

std::string_view blockTypeName(BlockType type) {
    switch (type) {
        case BlockType::MAL: return "MA-L";
        case BlockType::MAM: return "MA-M";
        case BlockType::MAS: return "MA-S";
        case BlockType::IAB: return "IAB";
        case BlockType::CID: return "CID";
    }
    return "";
}

ParsedRegistry parseRegistryText(std::string_view text, BlockType type) {
    ParsedRegistry parsed;
    std::optional<Listing> listing;
    const auto finish = [&] {
        if (!listing) return;
        if (auto a = assignmentOf(*listing, type)) {
            parsed.assignments.push_back(std::move(*a));
        } else {
            ++parsed.malformed;
        }
        listing.reset();
    };
    for (const auto rawLine : splitLines(text)) {
        const auto line = trimSpace(rawLine);
        if (line.empty()) {
            finish();
        } else if (const auto at = line.find("(hex)"); at != std::string_view::npos) {
            finish();
            listing = Listing{};
            listing->hex = trimSpace(line.substr(0, at));
            listing->organization = trimSpace(line.substr(at + 5));
        } else if (const auto at16 = line.find("(base 16)"); at16 != std::string_view::npos && listing) {
            listing->base16 = trimSpace(line.substr(0, at16));
            listing->organization = trimSpace(line.substr(at16 + 9));
            listing->hasBase16 = true;
        } else if (listing && listing->hasBase16) {
            listing->lastAddressLine = line;
        }
    }
    finish();
    return parsed;
}

void Registry::add(std::vector<Assignment> assignments) {
    for (auto& a : assignments) {
        const auto prefix = a.prefix;
        const auto nibbles = a.nibbles;
        map_.insert(prefix, nibbles, std::move(a));
    }
}

std::expected<Registry, Error> Registry::load(const std::filesystem::path& dir) {
    struct File {
        const char* name;
        BlockType type;
        bool required;
    };
    static constexpr File kFiles[] = {{"oui.txt", BlockType::MAL, true},
                                      {"mam.txt", BlockType::MAM, true},
                                      {"oui36.txt", BlockType::MAS, true},
                                      {"iab.txt", BlockType::IAB, true},
                                      {"cid.txt", BlockType::CID, false}};
    Registry registry;
    for (const auto& file : kFiles) {
        const auto path = dir / file.name;
        std::error_code ec;
        if (!file.required && !std::filesystem::exists(path, ec)) continue;
        auto text = readFile(path);
        if (!text) return std::unexpected(Error::wrap("vendordb: registry", text.error()));
        auto parsed = parseRegistryText(*text, file.type);
        if (parsed.assignments.empty()) {
            return std::unexpected(Error("vendordb: registry: no listings in " + quote(path.string())));
        }
        registry.malformed_ += parsed.malformed;
        registry.add(std::move(parsed.assignments));
    }
    return registry;
}

}  // namespace qv::vendordb
