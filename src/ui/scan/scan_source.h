#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/ipv4.h"
#include "discover/scan.h"
#include "discover/subnet.h"
#include "rawscan/sweep.h"

namespace qv::ui {

// Where the window's scans come from: discovery on the system, or a script
// in tests. Every member may be called from any thread.
struct ScanSource {
    std::function<std::expected<discover::LocalSubnet, Error>()> detectLocalSubnet;
    std::function<std::expected<std::vector<discover::LocalSubnet>, Error>()> detectAllLocalSubnets;
    std::function<std::string(std::string_view interfaceName)> detectSSID;
    // The next hop of the default route through the interface; may be empty.
    std::function<std::expected<Ipv4, Error>(std::string_view interfaceName)> defaultGateway;
    std::function<std::expected<void, Error>(const Context&, const discover::ProgressCallback&,
                                             const std::vector<discover::ScanOption>&)>
        scanStream;
    // `scanStart`: when the scan this pass follows began (rawscan::StreamElevated).
    std::function<std::expected<rawscan::Coverage, Error>(const Context&, std::string_view interfaceName,
                                                          std::string_view cidr, const rawscan::ResultCallback&,
                                                          std::chrono::steady_clock::time_point scanStart)>
        streamElevated;
    // Calls `changed` from any thread whenever the system's interfaces or
    // their addresses change, for as long as the returned handle lives; a
    // null handle when they cannot be followed.
    std::function<std::shared_ptr<void>(std::function<void()> changed)> watchInterfaces;
};

// Discovery, Wi-Fi name and ARP sweep of this computer.
ScanSource systemScanSource();

}  // namespace qv::ui
