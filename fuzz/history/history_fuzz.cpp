// The stored history is text that a hand edit, another version or a bug may
// have changed: any bytes must decode to the entries that read, and those
// must survive being saved and read again unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "history/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = qv::history::decodeEntries(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto again = qv::history::decodeEntries(qv::history::encodeEntries(decoded.entries));
    if (!again.whole || again.entries != decoded.entries) std::abort();
    return 0;
}
