#pragma once

#include <expected>
#include <filesystem>

#include "base/error.h"

namespace qv::platform {

// The folder where this user's application settings belong (on Linux
// $XDG_CONFIG_HOME, else ~/.config). It may not exist yet.
std::expected<std::filesystem::path, Error> userConfigDir();

}  // namespace qv::platform
