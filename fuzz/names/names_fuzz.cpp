// The names file is text a hand edit or another version may have changed:
// any bytes must decode to the names that read, and those must survive being
// saved and read again unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "names/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = qv::names::decodeNames(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto again = qv::names::decodeNames(qv::names::encodeNames(decoded.names));
    if (!again.whole || again.names != decoded.names) std::abort();
    return 0;
}
