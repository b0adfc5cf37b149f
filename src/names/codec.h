#pragma once

#include <map>
#include <string>
#include <string_view>

#include "names/store.h"

namespace qv::names {

// The file's text for `names` (keys in macKey form): compact JSON.
std::string encodeNames(const std::map<std::string, DeviceName>& names);

struct DecodedNames {
    std::map<std::string, DeviceName> names;  // those that read
    bool whole = true;  // false when anything in the text did not read
};

// The names of such a text. A device whose key is not a MAC, or whose name or
// note is not a text, is left out; text that is not a version 1 object of
// devices gives none. Unknown members are ignored; a missing or null name or
// note reads as empty, and a device with neither is left out.
DecodedNames decodeNames(std::string_view text);

}  // namespace qv::names
