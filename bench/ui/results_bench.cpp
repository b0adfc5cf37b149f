// The results table under load: 10,000 devices arriving in bursts from 32
// threads (the longest stall of the interface thread), a refresh with a text
// query over 10,000 rows, the memory of a row, and the interface thread's
// turns for a theme change and closing the window after that scan. Run with
// QT_QPA_PLATFORM=offscreen from a Release build. Sends nothing: the scan is
// scripted.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "settings/fake_credentials.h"
#include "settings/preferences.h"
#include "settings/settings.h"
#include "theme/brand.h"
#include "ui/pages/overview/results_model.h"
#include "ui/scan/scripted_scan.h"
#include "ui/widgets/segmented_control.h"
#include "ui/window/background.h"
#include "ui/window/main_window.h"
#include "ui/window/new_window.h"

namespace {

constexpr int kDevices = 10'000;

std::vector<qv::discover::Device> devices() {
    std::vector<qv::discover::Device> out;
    for (int i = 0; i < kDevices; ++i) {
        out.push_back({fmt::format("10.77.{}.{}", i / 250, i % 250 + 1),
                       fmt::format("00:1b:63:{:02x}:{:02x}:{:02x}", (i >> 16) & 0xff, (i >> 8) & 0xff, i & 0xff),
                       i % 3 == 0 ? fmt::format("host-{}.lan", i) : std::string(), i % 5 == 0 ? "_airplay" : ""});
    }
    return out;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::theme::applyVariant(app, qv::theme::Variant::Light);
    QTemporaryDir dir;
    auto prefs = qv::settings::Preferences::Open(QDir(dir.path()).filePath("prefs.json").toStdString()).value();
    // Benchmarks send nothing: no community report to the built-in address.
    (void)prefs->SetFlag(qv::settings::communityReportingKey, false);
    qv::ui::testing::ScriptedScan::Plan plan;
    plan.devices = devices();
    plan.threads = 32;
    plan.total = kDevices;
    qv::ui::testing::ScriptedScan scan(plan);
    auto window = qv::ui::NewWindow(app, {.prefs = prefs,
                                          .apiKeyEntry = std::make_shared<qv::settings::testing::FakeCredentialEntry>(),
                                          .latestRelease = {},
                                          .scanSource = scan.source(),
                                          .historyClock = std::nullopt,
                                          .notifiers = {}});
    window->resize(1600, 900);
    window->show();
    qv::ui::Controller& c = window->controller();
    // The first layout and paint of the window are not the scan's.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);

    // The gaps between turns of the event loop while the scan streams in.
    std::vector<double> gaps;
    QElapsedTimer clock;
    QElapsedTimer total;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        gaps.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        clock.restart();
    });
    c.onScan();
    total.start();
    clock.start();
    tick.start();
    while (c.scanning) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    const double scanMs = static_cast<double>(total.nsecsElapsed()) / 1e6;
    std::printf("10,000 devices from 32 threads: %zu rows in %.0f ms; event-loop gaps: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                c.rows.size(), scanMs, percentile(gaps, 0.5), percentile(gaps, 0.99), percentile(gaps, 1.0));

    // The interface thread's part of saving a scan of 10,000 devices (the
    // preference store's writer writes it).
    clock.restart();
    c.saveHistory("10.77.0.10/16", "", false);
    std::printf("history save of %zu rows on the interface thread: %.1f ms\n", c.rows.size(),
                static_cast<double>(clock.nsecsElapsed()) / 1e6);

    // 10,000 rows arriving in the table at once.
    c.searchQuery = QStringLiteral("no such device");
    c.refreshTable();
    c.searchQuery.clear();
    clock.restart();
    c.refreshTable();
    QApplication::processEvents();
    std::printf("10,000 rows inserted into the table and painted: %.1f ms\n", static_cast<double>(clock.nsecsElapsed()) / 1e6);

    // The interface thread's part of the end-of-scan report: the signals of
    // every row, matched against the send log.
    clock.restart();
    c.reportCommunitySignals();
    std::printf("community report of %zu rows on the interface thread: %.1f ms\n", c.rows.size(),
                static_cast<double>(clock.nsecsElapsed()) / 1e6);
    qv::ui::waitForBackground(std::chrono::seconds(10));

    // A refresh with a text query, as typing in the search field does.
    std::vector<double> refreshes;
    for (int i = 0; i < 40; ++i) {
        c.searchQuery = i % 2 == 0 ? QStringLiteral("host-1") : QStringLiteral("10.77.3");
        clock.restart();
        c.refreshTable();
        c.refreshTableFooter();
        refreshes.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("refresh with a text query over %zu rows: median %.2f ms, max %.2f ms (%d visible)\n", c.rows.size(),
                percentile(refreshes, 0.5), percentile(refreshes, 1.0), c.tableModel->rowCount());

    // Memory of a discovery row: heap growth for 10,000 more.
    const auto before = mallinfo2().uordblks;
    qv::rows::RowList more;
    for (const auto& device : plan.devices) more.push_back(std::make_unique<qv::rows::Row>(qv::rows::newRow(device)));
    const auto after = mallinfo2().uordblks;
    std::printf("memory per row: %.0f bytes (sizeof(Row) %zu)\n", static_cast<double>(after - before) / kDevices,
                sizeof(qv::rows::Row));
    qv::ui::waitForBackground(std::chrono::seconds(5));
    (void)c.store->WaitForWrites(std::chrono::seconds(30));

    // The longest turn of the interface thread for a theme change from the
    // settings page and for closing the window, with the saved 10,000-device
    // scan in the preference file.
    c.showSettingsPage();
    QApplication::processEvents();
    auto* themeChoice = c.settingsPage->findChild<qv::ui::SegmentedControl*>(QStringLiteral("themeChoice"));
    clock.restart();
    themeChoice->button(2)->click();
    QApplication::processEvents();
    std::printf("theme change (queued and repainted) on the interface thread: %.1f ms\n",
                static_cast<double>(clock.nsecsElapsed()) / 1e6);
    clock.restart();
    c.onCloseRequested();
    std::printf("window close on the interface thread: %.1f ms\n", static_cast<double>(clock.nsecsElapsed()) / 1e6);
    // What the application then waits for before it ends: the queued theme
    // and window size, each a rewrite of the file that holds the saved scan.
    clock.restart();
    const bool written = c.store->WaitForWrites(std::chrono::seconds(30));
    std::printf("preference writes pending at close: %s after %.1f ms\n", written ? "written" : "NOT written",
                static_cast<double>(clock.nsecsElapsed()) / 1e6);
    qv::ui::waitForBackground(std::chrono::seconds(5));
    return 0;
}
