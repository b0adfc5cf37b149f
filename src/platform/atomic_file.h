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
// flushed to disk and renamed over `file`, and the folder is flushed too. The
// new file is readable by its owner only. Creates the folder when missing and
// flushes the folders that it created into their parents. Every error names
// `file` or a folder of it and leaves no temporary file behind; `file` is as
// it was, unless only the final flush of its folder failed.
std::expected<void, Error> replaceFileAtomically(const std::filesystem::path& file, std::string_view content);

// Saves `content` as a file the user chose, with the same all-or-nothing
// replacement, so that it behaves like any file the user saves: a symbolic
// link is followed and its final target replaced (the temporary file is made
// beside the target), an existing file keeps its permission bits, and a new
// file gets the mode that the process's umask gives an ordinary file. The
// folder must exist. Errors name `file`; the old content stays on failure.
std::expected<void, Error> saveFileAtomically(const std::filesystem::path& file, std::string_view content);

// Removes the temporary files that replaceFileAtomically of `file` left
// behind when its process was killed mid-write, and returns how many it
// removed. Call it before this process writes `file`; a write of `file` that
// another process runs at the same moment would fail.
std::expected<int, Error> removeInterruptedWrites(const std::filesystem::path& file);

}  // namespace qv::platform
