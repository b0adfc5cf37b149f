/*
 * Picks a default gateway for one interface out of the text of /proc/net/route. It walks the table
 * line by line, splits each line into fields and parses the numbers. A default route from a
 * missing file or from no matching line becomes an Error.
 */
#include "platform/linux/route_table.h"

#include <arpa/inet.h>
#include <net/route.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "base/quote.h"
#include "platform/atomic_file.h"
#include "platform/route.h"

namespace qv::platform {

namespace {

// Splits on runs of spaces and tabs, so leading, trailing and repeated blanks yield no empty
// fields. An empty line gives no fields at all.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) return fields;
        const auto end = std::min(line.find_first_of(" \t", at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
}

// The whole field must parse, so a trailing character, a sign, a "0x" prefix or a value above 32
// bits gives nullopt.
std::optional<std::uint32_t> number(std::string_view text, int base) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::expected<Ipv4, Error> defaultGatewayInRouteTable(std::string_view table, std::string_view interfaceName) {
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the
    // addresses are the raw network-order words printed as host numbers.
    std::optional<Ipv4> best;
    // Starts at the largest metric so the first matching route always wins.
    std::uint32_t bestMetric = std::numeric_limits<std::uint32_t>::max();
    std::size_t lineStart = 0;
    while (lineStart < table.size()) {
        const auto lineEnd = std::min(table.find('\n', lineStart), table.size());
        const auto fields = fieldsOf(table.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (fields.size() < 8 || fields[0] != interfaceName) continue;
        const auto destination = number(fields[1], 16);
        const auto gateway = number(fields[2], 16);
        const auto flags = number(fields[3], 16);
        const auto metric = number(fields[6], 10);
        const auto mask = number(fields[7], 16);
        if (!destination || !gateway || !flags || !metric || !mask) continue;
        // A line whose fields do not all parse is skipped, as are non-default routes and routes
        // that are down or go directly to the link.
        if (*destination != 0 || *mask != 0 || (*flags & (RTF_UP | RTF_GATEWAY)) != (RTF_UP | RTF_GATEWAY)) continue;
        // A later route with an equal metric loses, so ties keep the earlier line; metric 100
        // beats 600 whatever the order.
        if (best && *metric >= bestMetric) continue;
        // On a little-endian host the field "0101A8C0" parses to 0x0101A8C0, and ntohl turns it
        // into 192.168.1.1.
        best = Ipv4{ntohl(*gateway)};
        bestMetric = *metric;
    }
    if (!best) return std::unexpected(Error(fmt::format("no IPv4 default route on {}", quote(interfaceName))));
    return *best;
}

std::expected<Ipv4, Error> defaultGateway(std::string_view interfaceName) {
    auto table = readFileIfExists("/proc/net/route");
    if (!table) return std::unexpected(table.error());
    // A missing file is not an error from readFileIfExists, so it is reported here.
    if (!*table) return std::unexpected(Error("no routing table at /proc/net/route"));
    return defaultGatewayInRouteTable(**table, interfaceName);
}

}  // namespace qv::platform
