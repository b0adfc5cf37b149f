// quorvalan-scan: the discovery engine from the command line.
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>

#include "app/scan_cli.h"
#include "base/context.h"
#include "discover/scan.h"
#include "platform/console.h"
#include "platform/standard_streams.h"
#include "rawscan/sweep.h"

namespace {

using namespace std::chrono_literals;
using qv::platform::writeStandardError;

constexpr auto kScanDeadline = 90s;
constexpr auto kAdvancedDeadline = 45s;

void raiseTo(std::atomic<int>& value, int candidate) {
    int seen = value.load();
    while (candidate > seen && !value.compare_exchange_weak(seen, candidate)) {
    }
}

int fail(int code, const std::string& message) {
    writeStandardError("quorvalan-scan: " + message + "\n");
    return code;
}

// The vendor of each MAC from the registry on this computer; none, with a
// note on standard error, when no registry is installed.
qv::app::ScanPrinter::VendorOf vendorNamer() {
    const auto& local = qv::vendordb::sharedLocalVendors();
    if (!local) {
        writeStandardError("quorvalan-scan: no vendors shown: " + local.error().message() + "\n");
        return {};
    }
    return [vendors = local->get()](std::string_view mac) { return qv::app::localVendorText(*vendors, mac); };
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qv;
    auto commandLine = app::parseScanCommandLine({argv + 1, static_cast<std::size_t>(argc - 1)});
    if (!commandLine) return fail(2, commandLine.error() + " (see --help)");
    if (commandLine->help) {
        platform::writeStandardOutput(app::kScanUsage);
        return 0;
    }

    Context root;
    platform::InterruptHandler interrupt([&] { root.cancel(); });
    const auto scanCtx = root.withTimeout(kScanDeadline);

    std::vector<discover::ScanOption> options;
    if (commandLine->interfaceName || commandLine->subnet) {
        auto candidates = discover::DetectAllLocalSubnets();
        if (!candidates) return fail(1, candidates.error().message());
        auto subnet = commandLine->interfaceName ? app::subnetOfInterface(*commandLine->interfaceName, *candidates)
                                                 : app::subnetOfRange(*commandLine->subnet, *candidates);
        if (!subnet) return fail(commandLine->interfaceName ? 1 : 2, subnet.error().message());
        options.push_back(discover::WithSubnet(*subnet));
    }

    app::ScanPrinter printer(commandLine->json, platform::isTerminal(platform::StandardStream::Error),
                             platform::writeStandardOutput, writeStandardError,
                             commandLine->noVendor ? app::ScanPrinter::VendorOf() : vendorNamer());
    std::mutex seenLock;
    std::set<std::string> seen;
    auto report = [&](const discover::Device& device) {
        {
            std::lock_guard guard(seenLock);
            if (!seen.insert(device.IP).second) return;
        }
        printer.device(device);
    };

    discover::Result result;
    // How far the sweep got before its context ended: probes that finish
    // after that are addresses it no longer tried.
    std::atomic<int> probed{0};
    // The ARP pass counts what the neighbour table learnt during the whole
    // scan: the sweep's answers and failures are seconds old.
    const auto scanStart = std::chrono::steady_clock::now();
    auto scanned = discover::ScanStream(
        scanCtx,
        [&](const discover::Progress& event) {
            if (event.Done) {
                result = event.Result;
            } else if (event.Update) {
                printer.update(event.Device);
            } else if (!event.Device.IP.empty()) {
                report(event.Device);
            } else {
                if (!scanCtx.done()) raiseTo(probed, event.Completed);
                printer.progress(event.Completed, event.Total);
            }
        },
        options);
    if (!scanned) return fail(1, scanned.error().message());

    app::ScanEnd end;
    end.subnet = result.Subnet;
    end.discoveryTime = result.Duration;
    end.total = static_cast<int>(result.Subnet.Hosts().size());
    end.probed = scanCtx.done() ? probed.load() : end.total;
    end.deadlinePassed = scanCtx.done() && !root.done();

    if (commandLine->advanced && !scanCtx.done()) {
        const auto advancedCtx = scanCtx.withTimeout(kAdvancedDeadline);
        auto swept = rawscan::StreamElevated(advancedCtx, result.Subnet.Interface, result.Subnet.cidrText(),
                                             [&](const rawscan::Result& found) {
                                                 report({found.IP.toString(), formatMAC(found.MAC), "", ""});
                                             },
                                             scanStart);
        if (swept) end.advanced = *swept;
        else writeStandardError("quorvalan-scan: advanced scan: " + swept.error().message() + "\n");
    }

    {
        std::lock_guard guard(seenLock);
        end.devices = seen.size();
    }
    end.stopped = root.done();
    printer.finish(end);
    // A scan that swept nothing is no scan of the network.
    return end.total == 0 ? 3 : 0;
}
