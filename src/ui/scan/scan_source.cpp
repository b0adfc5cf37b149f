/*
 * Binds each ScanSource member to the matching system call for discovery, Wi-Fi name, default
 * route, elevated sweep and interface watching, so the scan task reaches the system only through
 * these function objects.
 */
#include "ui/scan/scan_source.h"

#include "discover/ssid.h"
#include "platform/interface_watch.h"
#include "platform/route.h"

namespace qv::ui {

ScanSource systemScanSource() {
    return {
        .detectLocalSubnet = [] { return discover::DetectLocalSubnet(); },
        .detectAllLocalSubnets = [] { return discover::DetectAllLocalSubnets(); },
        .detectSSID = [](std::string_view name) { return discover::DetectSSID(name); },
        .defaultGateway = [](std::string_view name) { return platform::defaultGateway(name); },
        .scanStream = [](const Context& ctx, const discover::ProgressCallback& on,
                         const std::vector<discover::ScanOption>& options) {
            return discover::ScanStream(ctx, on, options);
        },
        .streamElevated = [](const Context& ctx, std::string_view name, std::string_view cidr,
                             const rawscan::ResultCallback& on, std::chrono::steady_clock::time_point scanStart) {
            // scanStart passes through unchanged, so the elevated pass counts neighbour entries
            // learnt since discovery began.
            return rawscan::StreamElevated(ctx, name, cidr, on, scanStart);
        },
        .watchInterfaces = [](std::function<void()> changed) -> std::shared_ptr<void> {
            // Returned as shared_ptr<void>, so callers only hold it; releasing it ends the
            // notifications.
            return platform::InterfaceWatch::open(std::move(changed));
        },
    };
}

}  // namespace qv::ui
