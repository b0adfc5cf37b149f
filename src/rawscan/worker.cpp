/*
 * Writes a sweep's results as JSON lines for the worker's caller: one line per answering host from
 * wireLine, then a closing coverage line from closingWireLine. Once the range is accepted,
 * RunWorker always ends with that closing line.
 */
#include "rawscan/worker.h"

#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "rawscan/hosts.h"

namespace qv::rawscan {

std::string wireLine(const Result& result) {
    nlohmann::ordered_json line;
    line["ip"] = result.IP.toString();
    line["mac"] = formatMAC(result.MAC);
    // The flag is the negation: a result with ConfirmedBeforeScan set came from the neighbour
    // table without a fresh answer.
    line["rechecked"] = !result.ConfirmedBeforeScan;
    return jsonText(line);
}

std::string closingWireLine(const Coverage& coverage) {
    nlohmann::ordered_json line;
    // Empty ip and mac keep the closing line in the same shape as host lines; done is what marks
    // it.
    line["ip"] = "";
    line["mac"] = "";
    line["done"] = true;
    line["probed"] = coverage.probed;
    line["total"] = coverage.total;
    return jsonText(line);
}

std::expected<void, Error> RunWorker(const Context& ctx, std::string_view interfaceName, std::string_view cidr,
                                     const LineWriter& write) {
    auto hosts = hostsInCIDR(cidr);
    if (!hosts) return std::unexpected(hosts.error());
    auto swept = stream(ctx, interfaceName, *hosts, [&](const Result& result) { write(wireLine(result) + '\n'); });
    // This line is written even when the sweep fails, with zero probed of the range's size, so the
    // reader always sees an end of stream.
    write(closingWireLine(swept ? *swept : Coverage{0, hosts->size()}) + '\n');
    if (!swept) return std::unexpected(swept.error());
    return {};
}

}  // namespace qv::rawscan
