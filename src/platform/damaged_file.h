#pragma once

#include <expected>
#include <filesystem>

#include "base/error.h"

namespace qv::platform {

// Renames `file`, which did not read, to "<file>.damaged-<UTC time>" beside
// it: under a name no later damage overwrites, for a person to recover what
// it held. Returns the new path; the error names `file`.
std::expected<std::filesystem::path, Error> moveDamagedFileAside(const std::filesystem::path& file);

}  // namespace qv::platform
