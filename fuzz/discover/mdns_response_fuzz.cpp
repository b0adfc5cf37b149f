// mDNS answers come from any host on the network: parse them and assemble
// hints from them, as a browse does.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "discover/mdns.h"
#include "discover/mdns_collect.h"
#include "discover/mdns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto records = qv::discover::parseMDNSResponse(std::span(data, size));
    if (!records) return 0;
    qv::discover::MDNSCollector collector(qv::discover::mdnsServiceTypes);
    collector.add(*records);
    collector.add(*records);  // a repeated answer must not add hints
    const auto hints = std::move(collector).finish();
    if (hints.size() > records->size()) std::abort();
    for (const auto& h : hints) {
        if (!qv::Ipv4::parse(h.IP)) std::abort();
    }
    return 0;
}
