// quorvalan-scan: the discovery engine from the command line.
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>

#include <fmt/core.h>

#include "app/scan_cli.h"
#include "app/scan_watch.h"
#include "base/context.h"
#include "discover/recheck_mark.h"
#include "discover/scan.h"
#include "platform/atomic_file.h"
#include "platform/console.h"
#include "platform/standard_streams.h"
#include "presence/tracker.h"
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

qv::Timestamp now() {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

// One scan of the network.
struct Pass {
    qv::app::ScanEnd end;
    std::vector<qv::discover::Device> devices;  // the first report of each address
    // Every address was swept (and ARP-swept with --advanced): a device it did
    // not find was not there.
    bool complete = false;
};

// Scans once, until the deadline or `root` ends. `printer` (the first pass's)
// gets each device and the progress as they come.
std::expected<Pass, qv::Error> scanOnce(const qv::Context& root, const std::vector<qv::discover::ScanOption>& options,
                                        bool advanced, qv::app::ScanPrinter* printer) {
    using namespace qv;
    const auto scanCtx = root.withTimeout(kScanDeadline);
    Pass pass;
    std::mutex seenLock;
    std::set<std::string> seen;
    auto report = [&](const discover::Device& device) {
        {
            std::lock_guard guard(seenLock);
            if (!seen.insert(device.IP).second) return;
            pass.devices.push_back(device);
        }
        if (printer) printer->device(device);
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
                if (printer) printer->update(event.Device);
            } else if (!event.Device.IP.empty()) {
                report(event.Device);
            } else {
                if (!scanCtx.done()) raiseTo(probed, event.Completed);
                if (printer) printer->progress(event.Completed, event.Total);
            }
        },
        options);
    if (!scanned) return std::unexpected(scanned.error());

    app::ScanEnd& end = pass.end;
    end.subnet = result.Subnet;
    end.discoveryTime = result.Duration;
    end.total = static_cast<int>(result.Subnet.Hosts().size());
    end.probed = scanCtx.done() ? probed.load() : end.total;
    end.deadlinePassed = scanCtx.done() && !root.done();
    pass.complete = !scanCtx.done();

    if (advanced && !scanCtx.done()) {
        const auto advancedCtx = scanCtx.withTimeout(kAdvancedDeadline);
        auto swept = rawscan::StreamElevated(advancedCtx, result.Subnet.Interface, result.Subnet.cidrText(),
                                             [&](const rawscan::Result& found) {
                                                 report(discover::arpPassDevice(found));
                                             },
                                             scanStart);
        if (swept) end.advanced = *swept;
        else writeStandardError("quorvalan-scan: advanced scan: " + swept.error().message() + "\n");
        pass.complete = swept && swept->probed == swept->total;
    }

    {
        std::lock_guard guard(seenLock);
        end.devices = seen.size();
    }
    end.stopped = root.done();
    pass.complete = pass.complete && !end.stopped;
    return pass;
}

std::vector<qv::presence::Sighting> sightingsOf(const Pass& pass, const qv::app::ScanPrinter::VendorOf& vendorOf) {
    std::vector<qv::presence::Sighting> sightings;
    for (const auto& device : pass.devices)
        sightings.push_back({device.IP, device.MAC, vendorOf && !device.MAC.empty() ? vendorOf(device.MAC) : ""});
    return sightings;
}

// Repeats the scan of the first pass's subnet every `interval` until `root`
// ends, printing what changed; Ctrl-C ends it at once with a summary.
int watch(const qv::Context& root, const qv::app::ScanCommandLine& commandLine, const Pass& first,
          qv::presence::Tracker tracker, const qv::app::ScanPrinter::VendorOf& vendorOf,
          std::chrono::steady_clock::time_point firstStart) {
    using namespace qv;
    app::WatchPrinter printer(commandLine.json, static_cast<bool>(vendorOf), platform::writeStandardOutput);
    app::WatchTotals totals;
    totals.subnet = first.end.subnet.cidrText();
    // Later passes stay on the network the watch began with, even when the
    // outbound route moves to another one.
    const std::vector<discover::ScanOption> options{discover::WithSubnet(first.end.subnet)};

    auto record = [&](const Pass& pass) {
        ++totals.passes;
        for (const auto& change : tracker.pass(now(), sightingsOf(pass, vendorOf), pass.complete)) {
            printer.change(change);
            switch (change.Kind) {
            case presence::ChangeKind::New: ++totals.newDevices; break;
            case presence::ChangeKind::Gone: ++totals.gone; break;
            case presence::ChangeKind::Back: ++totals.back; break;
            }
        }
        if (!commandLine.stateFile) return;
        if (auto saved = platform::replaceFileAtomically(*commandLine.stateFile, tracker.toJson()); !saved)
            writeStandardError("quorvalan-scan: the watch state was not saved: " + saved.error().message() + "\n");
    };

    if (!root.done()) record(first);
    if (platform::isTerminal(platform::StandardStream::Error) && !root.done())
        writeStandardError(fmt::format("Watching {} every {}s; Ctrl-C ends the watch.\n", totals.subnet,
                                       commandLine.watch->count()));
    auto nextStart = firstStart + *commandLine.watch;
    while (!root.waitFor(nextStart - std::chrono::steady_clock::now())) {
        nextStart = std::chrono::steady_clock::now() + *commandLine.watch;
        auto pass = scanOnce(root, options, commandLine.advanced, nullptr);
        if (root.done()) break;  // stopped midway: it says nothing about who left
        if (!pass) {
            writeStandardError("quorvalan-scan: this pass did not run: " + pass.error().message() + "\n");
            continue;
        }
        record(*pass);
    }

    for (const auto& [mac, device] : tracker.devices()) totals.present += device.Gone ? 0 : 1;
    printer.finish(totals);
    return 0;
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

    // Before any scan, so that a state file in the way is said at once.
    presence::Tracker tracker;
    if (commandLine->stateFile) {
        auto loaded = app::loadWatchState(*commandLine->stateFile, writeStandardError);
        if (!loaded) return fail(1, "cannot use the watch state: " + loaded.error().message());
        tracker = std::move(*loaded);
    }

    Context root;
    platform::InterruptHandler interrupt([&] { root.cancel(); });

    std::vector<discover::ScanOption> options;
    if (commandLine->interfaceName || commandLine->subnet) {
        auto candidates = discover::DetectAllLocalSubnets();
        if (!candidates) return fail(1, candidates.error().message());
        auto subnet = commandLine->interfaceName ? app::subnetOfInterface(*commandLine->interfaceName, *candidates)
                                                 : app::subnetOfRange(*commandLine->subnet, *candidates);
        if (!subnet) return fail(commandLine->interfaceName ? 1 : 2, subnet.error().message());
        options.push_back(discover::WithSubnet(*subnet));
    }

    const auto vendorOf = commandLine->noVendor ? app::ScanPrinter::VendorOf() : vendorNamer();
    app::ScanPrinter printer(commandLine->json, platform::isTerminal(platform::StandardStream::Error),
                             platform::writeStandardOutput, writeStandardError, vendorOf);
    const auto firstStart = std::chrono::steady_clock::now();
    auto first = scanOnce(root, options, commandLine->advanced, &printer);
    if (!first) return fail(1, first.error().message());
    printer.finish(first->end);
    // A scan that swept nothing is no scan of the network.
    if (first->end.total == 0) return 3;
    if (!commandLine->watch) return 0;
    return watch(root, *commandLine, *first, std::move(tracker), vendorOf, firstStart);
}
