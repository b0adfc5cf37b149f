#include "ui/scan/scan_task.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <fmt/format.h>

#include "apiclient/client.h"
#include "apiclient/service_name.h"
#include "base/ipv4.h"
#include "discover/end_notes.h"
#include "discover/recheck_mark.h"
#include "rows/identity.h"
#include "rows/words.h"
#include "settings/settings.h"
#include "ui/scan/lookup_match.h"
#include "ui/scan/scan_run.h"
#include "ui/scan/status_text.h"
#include "ui/window/background.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"
#include "ui/window/post.h"
#include "ui/widgets/utf8_text.h"
#include "vendordb/installed.h"

namespace qv::ui {
namespace {

using namespace std::chrono_literals;

constexpr auto kAdvancedPassDeadline = 45s;
constexpr auto kLookupDeadline = 30s;
constexpr auto kRefreshInterval = 100ms;

// What the task needs, copied off the controller on the interface thread.
class Task {
public:
    Task(Controller& c, std::shared_ptr<ScanRun> run)
        : window_(c.window), source_(c.scanSource), store_(c.store), run_(std::move(run)) {}

    void operator()() {
        // The registry on this computer names the vendors as rows arrive; the
        // first scan reads it here, off the interface thread.
        (void)vendordb::sharedLocalVendors();
        detectLabels();
        discover::ProgressCallback progress = [this](const discover::Progress& event) { onProgress(event); };
        std::vector<discover::ScanOption> options;
        if (run_->selected) options.push_back(discover::WithSubnet(*run_->selected));
        run_->enter(ScanPhase::Discovering);
        const auto scanStart = std::chrono::steady_clock::now();
        const auto scanned = source_.scanStream(run_->ctx, progress, options);
        if (!scanned) {
            if (run_->stoppedByUser()) return postStopped();
            return post([run = run_, error = scanned.error()](Controller& c) {
                run->enter(ScanPhase::Done);
                c.finishScanError(error);
            });
        }
        if (run_->stoppedByUser()) return postStopped();
        const auto ended = run_->ctx.err();
        std::string notes = discover::emptySweepNote(run_->finalResult.Subnet);
        if (notes.empty()) {
            notes = discover::deadlineNote(ended && ended->isDeadlineExceeded(), run_->completed, run_->total);
        }
        if (run_->advanced) {
            const std::string failure = advancedPass(scanStart);
            if (run_->stoppedByUser()) return postStopped();
            if (!failure.empty()) notes += (notes.empty() ? "" : " ") + failure;
        }

        const std::vector<discover::Device> devices = run_->devices();
        std::string summary = fmt::format("{} on {} in {}.", rows::pluralDevices(static_cast<long long>(devices.size())),
                                          run_->subnetLabel, formatScanDuration(run_->finalResult.Duration));
        if (!notes.empty()) summary += " " + notes;
        run_->enter(ScanPhase::Discovered);
        post([run = run_, summary](Controller& c) { c.showScanStatus(*run, utf8Text(summary)); });

        if (store_->APIKey().empty()) {
            return postFinal([run = run_](Controller& c) { c.finishDiscovered(*run); });
        }
        post([](Controller& c) { c.beginIndeterminateProgress(); });
        enrich(devices, notes);
    }

private:
    void post(std::function<void(Controller&)> work) const {
        postToUi([window = window_, work = std::move(work)] {
            if (window) work(window->controller());
        });
    }

    // The ends of a scan: every device found is in the table first, a slice
    // per turn of the event loop.
    void postFinal(std::function<void(Controller&)> work) const { post(finalStep(run_, std::move(work))); }

    static std::function<void(Controller&)> finalStep(std::shared_ptr<ScanRun> run,
                                                      std::function<void(Controller&)> work) {
        return [run, work = std::move(work)](Controller& c) {
            if (!c.appendPendingRows(run)) {
                c.applyDeviceUpdates(*run);
                run->enter(ScanPhase::Done);
                return work(c);
            }
            postToUi([window = QPointer<MainWindow>(c.window), step = finalStep(run, work)] {
                if (window) step(window->controller());
            });
        };
    }

    void postStopped() const {
        postFinal([run = run_](Controller& c) { c.finishStopped(*run); });
    }

    void detectLabels() {
        if (run_->selected) {
            run_->subnetLabel = run_->selected->cidrText();
            run_->networkName = source_.detectSSID(run_->selected->Interface);
            run_->gatewayIP = gatewayOf(run_->selected->Interface);
            return;
        }
        const auto subnet = source_.detectLocalSubnet();
        if (!subnet) return;  // discovery fails below with the same error
        run_->subnetLabel = subnet->cidrText();
        run_->networkName = source_.detectSSID(subnet->Interface);
        run_->gatewayIP = gatewayOf(subnet->Interface);
    }

    // No gateway (none, or the route cannot be read) leaves the network told
    // by its subnet and Wi-Fi name alone.
    std::string gatewayOf(std::string_view interfaceName) const {
        if (!source_.defaultGateway) return {};
        const auto gateway = source_.defaultGateway(interfaceName);
        return gateway ? gateway->toString() : std::string();
    }

    // Called by discovery from many threads at once.
    void onProgress(const discover::Progress& event) {
        if (event.Total > 0) {
            run_->total.store(event.Total);
            // Events from different threads can arrive out of order: progress
            // only ever grows.
            const std::lock_guard guard(run_->progressLock);
            const int completed = std::max(event.Completed, run_->completed.load());
            if (!event.Done && !run_->ctx.done()) run_->completed.store(completed);
            const int percent = static_cast<int>(static_cast<long long>(completed) * 100 / event.Total);
            if (percent > run_->lastPercent.load()) {
                run_->lastPercent.store(percent);
                double fraction = static_cast<double>(completed) / event.Total;
                if (run_->advanced) fraction /= 2;
                const bool finishing = percent >= 100 && !event.Done;
                post([run = run_, fraction, finishing](Controller& c) { c.showScanProgress(run, fraction, finishing); });
            }
        }
        if (event.Done) {
            run_->finalResult = event.Result;
            return;
        }
        if (event.Update) return updateDevice(event.Device);
        if (!event.Device.IP.empty()) addDevice(event.Device);
    }

    // A name a device announced after it was reported reaches its row with
    // the next refresh.
    void updateDevice(const discover::Device& device) {
        run_->queueUpdate(device);
        scheduleRefresh();
    }

    void addDevice(const discover::Device& device) {
        if (!run_->accept(device)) return;
        if (run_->queueRow(device)) post([run = run_](Controller& c) { c.appendPendingRows(run); });
        scheduleRefresh();
    }

    // At most one refresh is pending: a burst of devices redraws the table
    // about ten times a second.
    void scheduleRefresh() {
        if (run_->refreshQueued.exchange(true)) return;
        post([run = run_](Controller& c) {
            QTimer::singleShot(kRefreshInterval, c.window, [run, window = QPointer<MainWindow>(c.window)] {
                run->refreshQueued.store(false);
                if (!window) return;
                window->controller().applyDeviceUpdates(*run);
                window->controller().refreshWhileScanning(*run);
            });
        });
    }

    // The pass's failure or truncation text for the final status; empty when
    // it completed. What the neighbour table learnt since `scanStart` counts:
    // the sweep's ARP answers are seconds old, and without privileges nothing
    // would confirm again an entry they left REACHABLE.
    std::string advancedPass(std::chrono::steady_clock::time_point scanStart) {
        run_->enter(ScanPhase::AdvancedPass);
        post([run = run_](Controller& c) {
            c.showScanStatus(*run, QStringLiteral("Running advanced scan…"));
            c.beginIndeterminateProgress();
        });
        const discover::LocalSubnet& subnet = run_->finalResult.Subnet;
        const Context pass = run_->ctx.withTimeout(kAdvancedPassDeadline);
        const auto swept = source_.streamElevated(pass, subnet.Interface, subnet.cidrText(),
                                                  [this](const rawscan::Result& found) {
                                                      addDevice(discover::arpPassDevice(found));
                                                  },
                                                  scanStart);
        if (swept) return discover::advancedDeadlineNote(swept->probed, swept->total);
        return "Advanced scan didn't complete: " + swept.error().message();
    }

    void enrich(const std::vector<discover::Device>& devices, const std::string& notes) {
        const std::string baseURL = store_->BaseURL();
        const apiclient::Client client = apiclient::New(baseURL, store_->APIKey());
        // The texts name the service that is asked, the user's own one included.
        const QString service = utf8Text(apiclient::serviceName(baseURL));
        std::vector<std::string> macs;
        macs.reserve(devices.size());
        for (const discover::Device& device : devices) macs.push_back(device.MAC);

        // The lookup has its own deadline: a scan that ran out of time still
        // gets its vendors; only the user's stop ends it early.
        const Context lookup = Context().withTimeout(kLookupDeadline);
        const Context::Subscription watcher = run_->stop.onDone([lookup] { lookup.cancel(); });
        run_->enter(ScanPhase::LookingUp);
        post([run = run_, service](Controller& c) {
            c.showScanStatus(*run, QStringLiteral("Looking up vendors on %1…").arg(service));
        });
        apiclient::BatchResult batch = client.LookupBatch(lookup, macs);
        postFinal([run = run_, batch = std::move(batch), macs = std::move(macs), notes, service](Controller& c) {
            c.finishEnrichment(*run, batch, macs, service, utf8Text(notes));
        });
    }

    QPointer<MainWindow> window_;
    ScanSource source_;
    std::shared_ptr<settings::Store> store_;
    std::shared_ptr<ScanRun> run_;
};

}  // namespace

void startScanTask(Controller& c, std::shared_ptr<ScanRun> run) {
    runInBackground([task = std::make_shared<Task>(c, std::move(run))] { (*task)(); });
}

}  // namespace qv::ui
