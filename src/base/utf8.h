#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv::utf8 {

// The code point that starts `text` at `pos` and its length in bytes, or
// length 0 when the bytes there are not valid UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included).
struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 0;
};
Decoded decode(std::string_view text, std::size_t pos);

}  // namespace qv::utf8
