// The scan workflow: the Controller's operations that start, feed, stop and
// finish a scan. They run on the interface thread; the scan task posts to them.

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <optional>
#include <span>

#include "apiclient/client.h"
#include "history/history.h"
#include "presence/comparison.h"
#include "presence/network_identity.h"
#include "rows/identity.h"
#include "rows/local_answer.h"
#include "rows/row.h"
#include "rows/words.h"
#include "settings/settings.h"
#include "ui/dialogs/advanced_scan_dialog.h"
#include "ui/pages/overview/interface_picker.h"
#include "ui/pages/overview/overview_page.h"
#include "ui/pages/overview/scan_status_line.h"
#include "ui/pages/overview/results_model.h"
#include "ui/scan/lookup_match.h"
#include "ui/scan/network_watch.h"
#include "ui/scan/scan_run.h"
#include "ui/scan/scan_task.h"
#include "ui/widgets/embedded_progress.h"
#include "ui/widgets/importance.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"
#include "ui/window/post.h"
#include "ui/widgets/utf8_text.h"
#include "ui/widgets/focus_return.h"
#include "ui/widgets/announcer.h"
#include "vendordb/installed.h"

namespace qv::ui {
namespace {

using namespace std::chrono_literals;

constexpr auto kScanDeadline = 90s;

QString devicesText(std::size_t count) { return utf8Text(rows::pluralDevices(static_cast<long long>(count))); }

// The final status of a completed scan with what went wrong on the way: a
// deadline, a failed advanced pass.
QString withNotes(QString message, const QString& notes) {
    if (!notes.isEmpty()) message += QLatin1Char(' ') + notes;
    return message;
}

// What the watch reads of a scan that ended with its rows in place.
WatchPass watchPass(const ScanRun& run, const rows::RowList& found, bool stopped) {
    WatchPass pass;
    pass.advanced = run.advanced;
    pass.complete = !stopped && run.sweptEveryAddress();
    history::Entry where;
    where.Subnet = run.subnetLabel;
    where.Network = run.networkName;
    pass.seen.reserve(found.size());
    for (const auto& row : found) {
        pass.seen.push_back({row->IP, row->MAC, row->Enriched ? rows::vendorCell(*row, true) : std::string()});
        if (!run.gatewayIP.empty() && row->IP == run.gatewayIP) where.GatewayMAC = row->MAC;
    }
    pass.network = presence::identityOf(where);
    return pass;
}

QString historyNote(const Error& failure) {
    // The store's text already says that the scan was not saved; its cause
    // says why.
    const Error& why = failure.cause() ? *failure.cause() : failure;
    return QStringLiteral("The scan was not saved to the history: %1").arg(utf8Text(why.message()));
}

}  // namespace

void Controller::onScanButtonTapped() {
    if (scanning) onStopScan();
    else onScan();
}

void Controller::onScan() { runScan(false); }

void Controller::onAdvancedScan() {
    if (scanning) return;
    showAdvancedScanDialog(window, [this] { runScan(true); });
}

void Controller::runScan(bool advanced, bool keepView) {
    if (scanning) return;
    scanning = true;
    userStopped = false;
    // A key unlocked or stored elsewhere is read before the lookups need it.
    store->RefreshAPIKey();
    // The user's stop is a context of its own, so that it still ends the
    // lookup after the scan's deadline has passed; closing the window ends it.
    const Context stop = lifetime.withCancel();
    const Context ctx = stop.withTimeout(kScanDeadline);
    auto run = std::make_shared<ScanRun>(stop, ctx, advanced, selectedSubnet());
    scanCancel = [stop, run] {
        run->enter(ScanPhase::Stopping);
        stop.cancel();
    };

    scanBtn->setText(QStringLiteral("Stop scan"));
    setImportance(scanBtn, "danger");
    scanBtn->setEnabled(true);
    scanProgress->setValue(0);
    scanProgress->show();
    advancedBtn->setEnabled(false);
    if (interfacePicker) interfacePicker->setEnabled(false);

    // Before the rows go: the page reads the selected one.
    if (overviewPage) overviewPage->beginScan(keepView);
    rows.clear();
    refreshSummary();
    if (!keepView) {
        if (searchEntry) searchEntry->clear();
        if (filterSelect && filterSelect->count() > 0) filterSelect->setCurrentIndex(0);
    }
    refreshTable();
    showResults();
    setStatus(QStringLiteral("Detecting your network…"));

    startScanTask(*this, std::move(run));
}

void Controller::onStopScan() {
    if (!scanning || !scanCancel) return;
    setEnabledReturningFocus(scanBtn, false);
    setStatus(QStringLiteral("Stopping scan…"));
    userStopped = true;
    scanCancel();
}

void Controller::beginIndeterminateProgress() { scanProgress->startIndeterminate(); }
void Controller::endIndeterminateProgress() { scanProgress->stopIndeterminate(); }

void Controller::showScanProgress(const std::shared_ptr<ScanRun>& run, double fraction, bool finishing) {
    if (run->phase() == ScanPhase::Done) return;
    scanProgress->setValue(fraction);
    if (!finishing || !run->enter(ScanPhase::Finishing)) return;
    setStatus(QStringLiteral("Finishing up device discovery…"));
    beginIndeterminateProgress();
}

void Controller::showScanStatus(const ScanRun& run, const QString& text) {
    if (!run.stopping()) setStatus(text);
}

bool Controller::appendPendingRows(const std::shared_ptr<ScanRun>& run) {
    // A burst from many probes is appended a slice per turn of the event
    // loop, so the window keeps painting and answering.
    constexpr std::size_t kRowsPerTurn = 500;
    const std::vector<discover::Device> devices = run->takeRows(kRowsPerTurn);
    const vendordb::LocalVendors* local = vendordb::loadedLocalVendors();
    for (const discover::Device& device : devices) {
        auto row = std::make_unique<rows::Row>(rows::newRow(device));
        if (local) rows::enrichLocally(*row, *local);
        if (overviewPage) overviewPage->nameRow(*row);
        rows.push_back(std::move(row));
    }
    if (devices.size() < kRowsPerTurn) return false;
    postToUi([run, window = QPointer<MainWindow>(window)] {
        if (window) window->controller().appendPendingRows(run);
    });
    return true;
}

void Controller::refreshWhileScanning(const ScanRun& run) {
    // A refresh that outlived its scan would show that scan's state over
    // the next one's.
    if (run.phase() == ScanPhase::Done) return;
    refreshTable();
    if (overviewPage) overviewPage->reselect();
    refreshSummary();
    if (!run.showsRunningCount()) return;
    setStatus(devicesText(rows.size()) + (run.phase() == ScanPhase::AdvancedPass
                                              ? QStringLiteral(" found so far ,  advanced scan still running…")
                                              : QStringLiteral(" found so far…")));
}

void Controller::finishDiscovered(const ScanRun& run) {
    // A stop pressed after discovery ended still ends the scan as stopped.
    if (userStopped) return finishStopped(run);
    saveHistory(run.subnetLabel, run.networkName, false, run.gatewayIP);
    // The discovery summary stays as the status.
    finishScan({});
    if (overviewPage) overviewPage->watch().scanEnded(watchPass(run, rows, false));
}

void Controller::finishEnrichment(const ScanRun& run, const apiclient::BatchResult& batch,
                                  const std::vector<std::string>& macs, const QString& service, const QString& notes) {
    if (batch.Err) {
        if (userStopped) return finishStopped(run);
        saveHistory(run.subnetLabel, run.networkName, false, run.gatewayIP);
        finishScan(withNotes(QStringLiteral("Vendor lookup failed: %1").arg(utf8Text(batch.Err->message())), notes));
        if (overviewPage) overviewPage->watch().scanEnded(watchPass(run, rows, false));
        return;
    }
    const auto byMAC = resultsByMAC(batch.Results, macs);
    for (const auto& row : rows) {
        const auto found = byMAC.find(rows::canonicalMAC(row->MAC));
        if (found != byMAC.end()) rows::applyEnrichment(*row, *found->second);
    }
    refreshSummary();
    refreshTable();
    saveHistory(run.subnetLabel, run.networkName, false, run.gatewayIP);
    finishScan(withNotes(
        QStringLiteral("%1, enriched via %2.").arg(devicesText(rows.size()), service), notes));
    if (overviewPage) overviewPage->watch().scanEnded(watchPass(run, rows, false));
}

void Controller::finishScan(const QString& message) {
    scanning = false;
    scanCancel = nullptr;
    refreshSummary();
    refreshTable();
    if (overviewPage) overviewPage->reselect();
    scanBtn->setText(QStringLiteral("Scan network"));
    setImportance(scanBtn, "medium");
    setEnabledReturningFocus(scanBtn, true);
    endIndeterminateProgress();
    scanProgress->hideBar();
    advancedBtn->setEnabled(true);
    if (interfacePicker) interfacePicker->setEnabled(true);
    if (!message.isEmpty()) setStatus(message);
    if (overviewPage) overviewPage->scanEnded(statusLine->text());
    announce(statusLine, statusLine->text());
    reportCommunitySignals();
}

void Controller::finishStopped(const ScanRun& run) {
    saveHistory(run.subnetLabel, run.networkName, true, run.gatewayIP);
    finishScan(devicesText(rows.size()) + QStringLiteral(" found before the scan was stopped."));
    if (overviewPage) overviewPage->watch().scanEnded(watchPass(run, rows, true));
}

void Controller::finishScanError(const Error& error) {
    finishScan(QStringLiteral("Scan failed: %1").arg(utf8Text(error.message())));
    if (rows.empty()) {
        showErrorState();
        // The page changed under the user: say so, with the cause.
        announce(statusLine, QStringLiteral("No active network found. ") + statusLine->text());
    }
    if (overviewPage) overviewPage->watch().scanEnded(std::nullopt);
}

void Controller::saveHistory(const std::string& subnetLabel, const std::string& networkName, bool stopped,
                             const std::string& gatewayIP) {
    if (!history || subnetLabel.empty() || rows.empty()) return;
    history::Entry entry;
    entry.Time = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    entry.Subnet = subnetLabel;
    entry.Network = networkName;
    entry.Stopped = stopped;
    entry.Devices.reserve(rows.size());
    for (const auto& row : rows) {
        entry.Devices.push_back({row->IP, row->MAC, row->Hostname, row->LocalHint, row->Enriched, row->Organization,
                                 row->PossibleOrganization, row->DeviceLabel, row->Notes, row->Randomized,
                                 row->VendorKnown, row->Virtualized, row->Explanation});
        if (!gatewayIP.empty() && row->IP == gatewayIP) entry.GatewayMAC = row->MAC;
    }
    const int scan = overviewPage ? overviewPage->currentScan() : 0;
    // Encoding and syncing a large scan takes longer than a frame: the
    // preference store's writer saves it. What changed since the earlier scans
    // and a failure are added to the final status, unless a new scan has begun.
    const auto store = history;
    const auto saved = std::make_shared<const history::Entry>(std::move(entry));
    // A watch pass that found what the last scan of the network found
    // refreshes that scan: passes every few minutes would otherwise push every
    // other network's scans out of the history within hours.
    const auto replaced = std::make_shared<std::optional<history::Entry>>();
    history::Store::Replaces refresh;
    if (overviewPage && overviewPage->watch().ownsRunningScan()) {
        refresh = [saved, replaced](std::span<const history::Entry> stored) {
            const auto at = presence::unchangedScan(*saved, stored);
            *replaced = at ? std::optional(stored[*at]) : std::nullopt;
            return at;
        };
    }
    auto compared = [store, saved, replaced, window = QPointer<MainWindow>(window),
                     scan](const std::expected<void, Error>& added) {
        // On the writer's thread, before any later write: the stored scans are
        // this one (when it was added) and the earlier ones, without the one
        // it refreshed, which still counts as earlier.
        std::vector<history::Entry> earlier = store->All();
        if (added && !earlier.empty()) earlier.erase(earlier.begin());
        if (added && *replaced) earlier.insert(earlier.begin(), **replaced);
        auto comparison = presence::compare(*saved, earlier);
        postToUi([window, scan, comparison = std::move(comparison), network = presence::identityOf(*saved),
                  failure = added ? QString() : historyNote(added.error())] {
            if (!window) return;
            Controller& c = window->controller();
            // A history page open meanwhile shows the scan at once.
            c.refreshHistoryIfShown();
            if (c.scanning || !c.overviewPage) return;
            const QString changes = c.overviewPage->showComparison(scan, comparison, network);
            // A status that has moved on (an export, a lookup) is not about this scan any more.
            if (c.statusLine->text() != c.overviewPage->endStatus()) return;
            if (!changes.isEmpty() || !failure.isEmpty()) {
                const QString note = changes.isEmpty() ? failure : withNotes(changes, failure);
                c.statusLine->addNote(note);
                c.overviewPage->scanEnded(c.statusLine->text());
                // Whole, not the note alone: arriving moments after the scan's
                // end, it replaces that announcement before a screen reader
                // has read it.
                announce(c.statusLine, c.statusLine->text());
            }
        });
    };
    store->AddInBackground(*saved, std::move(compared), std::move(refresh));
}

}  // namespace qv::ui
