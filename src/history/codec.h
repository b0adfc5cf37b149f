#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.h"

namespace qv::history {

// The stored form: a compact JSON array of entries whose empty texts and
// false flags are left out, except "enriched" which is always written.
std::string encodeEntries(const std::vector<Entry>& entries);

// nullopt when `text` is not such an array, down to any one value of the
// wrong type or a time that is not RFC 3339. Unknown keys are ignored, and a
// missing or null value reads as empty or false.
std::optional<std::vector<Entry>> decodeEntries(std::string_view text);

}  // namespace qv::history
