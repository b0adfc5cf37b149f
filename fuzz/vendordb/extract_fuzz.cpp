// MAC extraction from free text: every address found is a MAC address, found
// once, and points into the text.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "vendordb/extract.h"
#include "vendordb/mac_address.h"

using namespace qv::vendordb;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::set<Mac> seen;
    for (const auto found : extractMacs(text)) {
        const auto mac = parseMac(found);
        if (!mac || !seen.insert(*mac).second) std::abort();
        if (found.data() < text.data() || found.data() + found.size() > text.data() + text.size()) std::abort();
    }
    return 0;
}
