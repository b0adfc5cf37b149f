#pragma once

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vendordb/mac_address.h"

namespace qv::vendordb {

// Values keyed by MAC prefixes of whole hex digits (1 to 12 nibbles); find()
// returns the longest stored prefix of an address, one hash probe per stored
// prefix length. Not synchronised: fill it, then share it read-only.
template <typename T>
class PrefixMap {
public:
    // Adds `value` under the first `nibbles` digits of `mac`; false, and no
    // change, when that prefix is already present (the first entry wins).
    bool insert(Mac mac, int nibbles, T value) {
        auto level = std::find_if(levels_.begin(), levels_.end(), [&](const Level& l) { return l.nibbles == nibbles; });
        if (level == levels_.end()) {
            level = levels_.insert(std::upper_bound(levels_.begin(), levels_.end(), nibbles,
                                                    [](int n, const Level& l) { return n > l.nibbles; }),
                                   Level{nibbles, {}});
        }
        return level->entries.try_emplace(key(mac, nibbles), std::move(value)).second;
    }

    struct Match {
        const T* value = nullptr;
        int nibbles = 0;
    };

    // The longest stored prefix of `mac`, or a null value.
    Match find(Mac mac) const {
        for (const auto& level : levels_) {
            if (auto it = level.entries.find(key(mac, level.nibbles)); it != level.entries.end()) {
                return {&it->second, level.nibbles};
            }
        }
        return {};
    }

    std::size_t size() const {
        std::size_t n = 0;
        for (const auto& level : levels_) n += level.entries.size();
        return n;
    }

private:
    struct Level {
        int nibbles;
        std::unordered_map<Mac, T> entries;
    };

    static Mac key(Mac mac, int nibbles) { return (mac & kMacMask) >> (48 - 4 * nibbles); }

    std::vector<Level> levels_;  // longest prefix first
};

}  // namespace qv::vendordb
