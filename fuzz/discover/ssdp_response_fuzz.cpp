// parseSSDPResponse reads whatever any host on the network sends.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "discover/hint_choice.h"
#include "discover/ssdp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    const auto hint = qv::discover::parseSSDPResponse(datagram, "10.0.0.2");
    if (hint) {
        // Values come from single header lines (folds joined): never a line
        // break, never past the header limit.
        for (const auto* value : {&hint->Server, &hint->Location, &hint->SearchTarget, &hint->USN}) {
            if (value->find('\n') != std::string::npos || value->size() > size) std::abort();
            if (value->size() > qv::discover::kMaxSSDPHeaderBytes) std::abort();
        }
        if (hint->IP != "10.0.0.2") std::abort();
        if (qv::discover::bestSSDPHint(*hint).size() > qv::discover::kMaxHintBytes) std::abort();
    }
    return 0;
}
