#include "rawscan/sweep.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "rawscan/hosts.h"

namespace qv::rawscan {

std::expected<Coverage, Error> stream(const Context& ctx, std::string_view interfaceName,
                                      const std::vector<Ipv4>& hosts, const ResultCallback& on, Resolver resolve,
                                      std::optional<std::chrono::steady_clock::time_point> scanStart) {
    if (ctx.done() || hosts.empty()) return Coverage{0, hosts.size()};
    std::unique_ptr<platform::ArpResolver> system;
    if (!resolve) {
        system = std::make_unique<platform::ArpResolver>(interfaceName,
                                                         scanStart.value_or(std::chrono::steady_clock::now()));
        resolve = [&system](const Context& probeCtx, Ipv4 address) { return system->resolve(probeCtx, address); };
    }

    // Each slot takes the next address only while the context runs, and a
    // probe stops waiting when it ends, so a stop or a deadline ends the
    // sweep at once.
    std::atomic<std::size_t> next{0};
    auto probeLoop = [&] {
        while (!ctx.done()) {
            const auto i = next.fetch_add(1);
            if (i >= hosts.size()) return;
            if (auto found = resolve(ctx, hosts[i])) {
                on(Result{hosts[i], found->hardwareAddress, found->confirmedBeforeScan});
            }
        }
    };
    const auto workers = std::min<std::size_t>(sendARPConcurrency, hosts.size());
    std::vector<std::jthread> probes;
    probes.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) probes.emplace_back(probeLoop);
    probes.clear();  // joins
    // Every index taken below the size was probed; each slot's last take may overshoot.
    return Coverage{std::min(next.load(), hosts.size()), hosts.size()};
}

std::expected<Coverage, Error> StreamElevated(const Context& ctx, std::string_view interfaceName,
                                              std::string_view cidr, const ResultCallback& on,
                                              std::optional<std::chrono::steady_clock::time_point> scanStart) {
    auto hosts = hostsInCIDR(cidr);
    if (!hosts) return std::unexpected(hosts.error());
    return stream(ctx, interfaceName, *hosts, on, {}, scanStart);
}

}  // namespace qv::rawscan
