#pragma once

#include <string>
#include <string_view>

namespace qv::lookupd {

// The path of a request target: the part before "?" or "#", with every
// "%XX" of two hex digits decoded; other "%" stay as written.
std::string decodedPath(std::string_view target);

}  // namespace qv::lookupd
