#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "history/history.h"

namespace qv::history {

// The stored form: a compact JSON array of entries whose empty texts and
// false flags are left out, except "enriched" which is always written.
std::string encodeEntries(const std::vector<Entry>& entries);

struct DecodedEntries {
    std::vector<Entry> entries;  // those that decode, in stored order
    bool whole = true;           // false when anything else was stored
};

// The entries of such an array. An entry with any value of the wrong type,
// down to one device, or with a time that is not RFC 3339 is skipped; text
// that is not a JSON array gives none. Unknown keys are ignored, and a missing
// or null value reads as empty or false.
DecodedEntries decodeEntries(std::string_view text);

}  // namespace qv::history
