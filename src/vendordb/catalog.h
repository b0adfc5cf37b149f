#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "vendordb/prefix_map.h"

namespace qv::vendordb {

struct SpecialUse {
    std::string name;
    std::string source;  // the defining standard
};

struct VirtualPlatform {
    std::string platform;
    std::string prefix;  // "52:54:00"
};

struct DeviceGuess {
    std::string category;
    std::string confidence;
};

// Our curated reference data: virtual-machine prefixes, special-use
// addresses and vendor-to-device rules. Read-only once built.
class Catalog {
public:
    // Builds a catalog from the three tab-separated tables (see src/vendordb/data/).
    static std::expected<Catalog, Error> parse(std::string_view virtualization, std::string_view specialUse,
                                               std::string_view deviceVendors);

    // The tables compiled into the program.
    static std::expected<Catalog, Error> builtin();

    // The platform whose virtual adapters use `mac`'s prefix, or null.
    const VirtualPlatform* virtualization(Mac mac) const { return virtualization_.find(mac).value; }
    // The reserved meaning of `mac`, or null.
    const SpecialUse* specialUse(Mac mac) const { return specialUse_.find(mac).value; }
    // The device that `organization` most likely makes, or null.
    const DeviceGuess* deviceOf(std::string_view organization) const;

private:
    struct DeviceRule {
        std::string phrase;  // " tp link ": lower-case words between spaces
        DeviceGuess guess;
    };

    PrefixMap<VirtualPlatform> virtualization_;
    PrefixMap<SpecialUse> specialUse_;
    std::vector<DeviceRule> deviceRules_;
};

// The rows of a tab-separated table with exactly `fields` non-empty fields
// per line (runs of tabs separate); "#" lines and blank lines are skipped.
std::expected<std::vector<std::vector<std::string_view>>, Error> parseTable(std::string_view text, std::size_t fields);

// "52:54:00" -> its value and 6 digits; colons are optional.
std::expected<std::pair<Mac, int>, Error> parsePrefix(std::string_view text);

}  // namespace qv::vendordb
