// mDNS answers come from any host on the network: parse them and assemble
// hints from them, as a browse does.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "discover/hint_choice.h"
#include "discover/mdns.h"
#include "discover/mdns_collect.h"
#include "discover/mdns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto records = qv::discover::parseMDNSResponse(std::span(data, size));
    if (!records) return 0;
    // The addresses the fuzzer writes most: all zero and its own bytes.
    const qv::Ipv4 senders[] = {qv::Ipv4{0}, size >= 4 ? qv::Ipv4::fromBytes({data[0], data[1], data[2], data[3]})
                                                       : qv::Ipv4::fromBytes({10, 0, 0, 5})};
    qv::discover::MDNSCollector collector(qv::discover::mdnsServiceTypes);
    for (const auto sender : senders) {
        collector.add(*records, sender);
        collector.add(*records, sender);  // a repeated answer must not add hints
    }
    const auto hints = std::move(collector).finish();
    if (hints.size() > 2 * std::min(records->size(), qv::discover::kMDNSRecordsPerResponse)) std::abort();
    for (const auto& h : hints) {
        // A hint's address is always its sender's.
        const auto ip = qv::Ipv4::parse(h.IP);
        if (!ip || (*ip != senders[0] && *ip != senders[1])) std::abort();
        if (h.Info.size() > qv::discover::kMDNSTXTBytes) std::abort();
        if (qv::discover::bestMDNSHint(h).size() > qv::discover::kMaxHintBytes) std::abort();
    }
    return 0;
}
