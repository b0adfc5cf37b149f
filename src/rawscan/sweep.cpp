#include "rawscan/sweep.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "rawscan/hosts.h"

namespace qv::rawscan {

std::optional<platform::HardwareAddress> sendARP(Ipv4 address, std::string_view interfaceName) {
    return platform::resolveHardwareAddress(address, interfaceName);
}

std::expected<void, Error> stream(const Context& ctx, std::string_view interfaceName, const std::vector<Ipv4>& hosts,
                                  const ResultCallback& on, Resolver resolve) {
    if (!resolve) {
        resolve = [name = std::string(interfaceName)](Ipv4 address) { return sendARP(address, name); };
    }
    std::vector<Ipv4> queued;
    queued.reserve(hosts.size());
    for (const auto& address : hosts) {
        if (ctx.done()) break;
        queued.push_back(address);
    }

    std::atomic<std::size_t> next{0};
    auto probeLoop = [&] {
        for (auto i = next.fetch_add(1); i < queued.size(); i = next.fetch_add(1)) {
            if (auto mac = resolve(queued[i])) on(Result{queued[i], *mac});
        }
    };
    const auto workers = std::min<std::size_t>(sendARPConcurrency, queued.size());
    std::vector<std::jthread> probes;
    probes.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) probes.emplace_back(probeLoop);
    return {};
}

std::expected<void, Error> StreamElevated(const Context& ctx, std::string_view interfaceName, std::string_view cidr,
                                          const ResultCallback& on) {
    auto hosts = hostsInCIDR(cidr);
    if (!hosts) return std::unexpected(hosts.error());
    return stream(ctx, interfaceName, *hosts, on);
}

}  // namespace qv::rawscan
