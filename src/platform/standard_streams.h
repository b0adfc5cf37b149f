#pragma once

#include <string_view>

namespace qv::platform {

// Writes `text` to standard output / standard error as one piece: concurrent
// callers never interleave, and partial writes are completed.
void writeStandardOutput(std::string_view text);
void writeStandardError(std::string_view text);

}  // namespace qv::platform
