// quorvalan-scan: the discovery engine from the command line.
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
                printer.progress(event.Completed, event.Total);
            }
        },
        options);
    if (!scanned) return fail(1, scanned.error().message());

    if (commandLine->advanced && !scanCtx.done()) {
        const auto advancedCtx = scanCtx.withTimeout(kAdvancedDeadline);
        auto swept = rawscan::StreamElevated(advancedCtx, result.Subnet.Interface, result.Subnet.cidrText(),
                                             [&](const rawscan::Result& found) {
                                                 report({found.IP.toString(), formatMAC(found.MAC), "", ""});
                                             });
        if (!swept) writeStandardError("quorvalan-scan: advanced scan: " + swept.error().message() + "\n");
    }

    std::size_t count;
    {
        std::lock_guard guard(seenLock);
        count = seen.size();
    }
    // A scan that reached its deadline has completed; only an interrupt stops one.
    printer.finish(result.Subnet.cidrText(), count, result.Duration, root.done());
    return 0;
}
