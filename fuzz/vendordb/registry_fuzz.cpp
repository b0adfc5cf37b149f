// Registry listings and our reference tables: any bytes parse without a crash,
// and every assignment read back has a prefix that fits its block.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vendordb/catalog.h"
#include "vendordb/registry.h"

using namespace qv::vendordb;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto type : {BlockType::MAL, BlockType::MAM, BlockType::MAS}) {
        Registry registry;
        auto parsed = parseRegistryText(text, type);
        for (const auto& a : parsed.assignments) {
            const Mac unassigned = (Mac{1} << (48 - 4 * a.nibbles)) - 1;
            if ((a.prefix & unassigned) != 0 || a.prefix > kMacMask) std::abort();
        }
        registry.add(std::move(parsed.assignments));
        (void)registry.find(0x70B3D5F2F123);
    }
    (void)Catalog::parse(text, text, text);
    return 0;
}
