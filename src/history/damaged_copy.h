#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string_view>

#include "base/error.h"
#include "base/rfc3339.h"

namespace qv::history {

// How many copies of damaged stored histories are kept; older ones go.
inline constexpr std::size_t keptDamagedCopies = 5;

// Keeps `text`, a stored history that did not decode whole, as the file
// "history-damaged-<UTC time of now>.json" in `folder`, written atomically,
// and removes the oldest such copies beyond keptDamagedCopies. Returns the
// copy's path.
std::expected<std::filesystem::path, Error> keepDamagedCopy(const std::filesystem::path& folder,
                                                            std::string_view text, Timestamp now);

}  // namespace qv::history
