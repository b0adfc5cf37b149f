#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "vendordb/mac_address.h"
#include "vendordb/prefix_map.h"

namespace qv::vendordb {

// The IEEE registries, each with its prefix length in hex digits.
enum class BlockType { MAL, MAM, MAS, IAB, CID };

// "MA-L", "MA-M", "MA-S", "IAB", "CID".
std::string_view blockTypeName(BlockType type);

// One registry assignment.
struct Assignment {
    Mac prefix = 0;  // the assigned bits, the rest zero
    int nibbles = 0;
    BlockType type = BlockType::MAL;
    std::optional<std::string> organization;  // none for "Private" listings
    std::string country;                      // two-letter code, or empty
};

struct ParsedRegistry {
    std::vector<Assignment> assignments;
    std::size_t malformed = 0;  // listings that could not be read, skipped
};

// Reads one registry in the IEEE text form ("XX-XX-XX (hex) Org" and
// "XXXXXX (base 16) Org" or "LLLLLL-HHHHHH (base 16) Org", then address lines
// ending with the country code, records separated by blank lines). Listings
// whose prefix length does not fit `type` count as malformed.
ParsedRegistry parseRegistryText(std::string_view text, BlockType type);

// All registries, for longest-prefix lookups. Read-only after loading, so
// safe to share between threads.
class Registry {
public:
    // Loads oui.txt (MA-L), mam.txt (MA-M), oui36.txt (MA-S) and iab.txt
    // (IAB) from `dir`, and cid.txt (CID) when it exists. A missing or
    // unreadable file, or one with no listing, is an error.
    static std::expected<Registry, Error> load(const std::filesystem::path& dir);

    // Adds assignments; a prefix already present keeps its first listing.
    void add(std::vector<Assignment> assignments);

    // The assignment with the longest prefix of `mac`, or null.
    const Assignment* find(Mac mac) const { return map_.find(mac).value; }

    std::size_t size() const { return map_.size(); }
    std::size_t malformed() const { return malformed_; }

private:
    PrefixMap<Assignment> map_;
    std::size_t malformed_ = 0;
};

}  // namespace qv::vendordb
