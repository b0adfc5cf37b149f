// parseSSDPResponse reads whatever any host on the network sends.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "discover/ssdp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    const auto hint = qv::discover::parseSSDPResponse(datagram, "10.0.0.2");
    if (hint) {
        // Values come from single header lines (folds joined): never a line break.
        for (const auto* value : {&hint->Server, &hint->Location, &hint->SearchTarget, &hint->USN}) {
            if (value->find('\n') != std::string::npos || value->size() > size) std::abort();
        }
        if (hint->IP != "10.0.0.2") std::abort();
    }
    return 0;
}
