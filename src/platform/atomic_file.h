#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv::platform {

// The whole content of `file`; nullopt when it does not exist.
std::expected<std::optional<std::string>, Error> readFileIfExists(const std::filesystem::path& file);

// Replaces `file` with `content` so that a crash at any moment leaves either
// the old or the new content: a temporary file in the same folder is written,
// flushed to disk and renamed over `file`. The new file is readable by its
// owner only. Creates the folder when missing.
std::expected<void, Error> replaceFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace qv::platform
