#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "discover/device.h"
#include "discover/subnet.h"
#include "platform/arp.h"

namespace qv::discover {

// The complete scan.
struct Result {
    LocalSubnet Subnet;
    std::vector<Device> Devices;  // in the order reported
    std::chrono::system_clock::time_point StartedAt;
    std::chrono::nanoseconds Duration{0};
};

// One scan event: a device (Device set), a finished probe (Device empty), or
// the final event (Done, with Result). With Update set, Device is one already
// reported whose hint the browsers improved later (at most once per device).
struct Progress {
    qv::discover::Device Device;
    bool Update = false;
    bool Done = false;
    qv::discover::Result Result;
    int Total = 0;      // host addresses swept
    int Completed = 0;  // probes finished when the event was sent
};

using ProgressCallback = std::function<void(const Progress&)>;

struct scanConfig {
    std::optional<LocalSubnet> subnet;
};
using ScanOption = std::function<void(scanConfig&)>;

// Scan `subnet` instead of detecting one.
ScanOption WithSubnet(LocalSubnet subnet);

// MAC resolution for a live host.
class macResolver {
public:
    virtual ~macResolver() = default;
    // The MAC text of `ip`, or nullopt when not found.
    virtual std::optional<std::string> lookup(const Context& ctx, std::string_view ip) const = 0;
};

// The system's ARP facility on the scanned interface, set up once per scan:
// only what the neighbour table learnt during the scan answers without
// asking the network.
class sendARPResolver final : public macResolver {
public:
    explicit sendARPResolver(std::string_view interfaceName) : arp_(interfaceName) {}
    std::optional<std::string> lookup(const Context& ctx, std::string_view ip) const override;
    // lookup for a host that answered an echo request of this scan
    // (platform::ArpResolver::resolveAnswered).
    std::optional<std::string> lookupAnswered(const Context& ctx, std::string_view ip) const;
    // Asks after known hosts that nothing confirmed (platform::ArpResolver::confirmKnown).
    void confirmKnown(const Context& ctx, const std::vector<Ipv4>& addresses,
                      const platform::ArpResolver::AnsweredCallback& on) const {
        arp_.confirmKnown(ctx, addresses, on);
    }
    // Follows the scanned interface's neighbour table (platform::ArpResolver::watch).
    platform::NeighbourWatch watch(const Context& ctx, platform::ArpResolver::NewsCallback on) const {
        return arp_.watch(ctx, std::move(on));
    }
    void readTable(const Context& ctx) const { arp_.readTable(ctx); }

private:
    std::optional<std::string> find(const Context& ctx, std::string_view ip, bool answered) const;

    platform::ArpResolver arp_;
};

// Scans one subnet: reports "This device" first, then every live host with
// its MAC, host name and one hint (a host that answered ARP during the scan
// but not ping counts as live too), a count event per probe, and last the final
// event, after every other call has returned. `on` is called from many threads
// at once. Returns an error only when subnet detection fails or the given
// subnet is not on its interface's network, before any event; a cancelled
// scan still ends with the final event. When the deadline cuts the sweep, the
// hosts that had answered ARP by then are still reported; a stop drops them.
std::expected<void, Error> ScanStream(const Context& ctx, const ProgressCallback& on,
                                      const std::vector<ScanOption>& options = {});

}  // namespace qv::discover
