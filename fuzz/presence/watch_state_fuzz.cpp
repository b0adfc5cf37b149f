// A watch state file may be damaged or edited: any bytes either fail to read
// or give a state that is saved and read again unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "presence/tracker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto state = qv::presence::Tracker::fromJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!state) return 0;
    const auto again = qv::presence::Tracker::fromJson(state->toJson());
    if (!again || *again != *state) std::abort();
    return 0;
}
