// The history page at its fullest: 20 saved scans of 1,000 devices each. Times
// opening it (the store read, the list and table rebuilt, the first paint of
// the window) cold and then on later showings, and the store read alone. Run
// with QT_QPA_PLATFORM=offscreen from a Release build.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "history/history.h"
#include "settings/fake_credentials.h"
#include "settings/preferences.h"
#include "settings/settings.h"
#include "theme/brand.h"
#include "ui/scan/scripted_scan.h"
#include "ui/window/main_window.h"
#include "ui/window/new_window.h"

namespace {

constexpr int kEntries = 20;
constexpr int kDevices = 1'000;
// This is the number of later showings timed, and also the number of store reads timed.
constexpr int kShowings = 20;

qv::history::Entry entry(int scan) {
    qv::history::Entry e;
    // Scan s is stamped now minus (20 − s) hours, so scan 0 is 20 h old, scan 19 is one hour old,
    // and later scans are newer.
    e.Time = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) -
             std::chrono::hours(kEntries - scan);
    e.Subnet = "10.77.0.14/20";
    e.Network = "Office Wi-Fi";
    for (int i = 0; i < kDevices; ++i) {
        qv::history::Device d;
        // IPs repeat in every entry. The MAC's fourth octet is the scan number, so devices differ
        // between entries. For example, scan 3 with i = 300 gives 00:1b:63:03:01:2c.
        d.IP = fmt::format("10.77.{}.{}", i / 250, i % 250 + 1);
        d.MAC = fmt::format("00:1b:63:{:02x}:{:02x}:{:02x}", scan, (i >> 8) & 0xff, i & 0xff);
        // Only every third device has a host name.
        d.Hostname = i % 3 == 0 ? fmt::format("host-{}.lan", i) : std::string();
        // Three devices in four are enriched. On the rest, organization, label and explanation
        // stay empty, and VendorKnown is false.
        d.Enriched = i % 4 != 0;
        d.Organization = d.Enriched ? "Apple, Inc." : "";
        d.DeviceLabel = d.Enriched ? "smartphone (high)" : "";
        d.VendorKnown = d.Enriched;
        d.Explanation = d.Enriched ? "Vendor registry and the device's advertised services agree." : "";
        e.Devices.push_back(std::move(d));
    }
    return e;
}

// This reads the elapsed time without stopping the timer, so the caller can restart it for the
// next phase.
double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

struct Opening {
    double refresh;  // showHistoryPage, which reads the store and rebuilds the page
    double layout;   // the layouts that showing queued
    double paint;    // the window's first paint with the page
    double total() const { return refresh + layout + paint; }
};

// The three phases are timed one after another. showHistoryPage runs alone, then sendPostedEvents
// delivers the events it posted without painting, then repaint forces a synchronous paint.
Opening openHistory(qv::ui::MainWindow& window) {
    Opening o{};
    QElapsedTimer t;
    t.start();
    window.controller().showHistoryPage();
    o.refresh = ms(t);
    t.restart();
    QCoreApplication::sendPostedEvents();
    o.layout = ms(t);
    t.restart();
    window.repaint();
    o.paint = ms(t);
    return o;
}

// The vector is taken by value so sorting leaves the caller's copy alone. It must not be empty.
// With an even count, the upper of the two middle values is returned.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::theme::applyVariant(app, qv::theme::Variant::Light);
    QTemporaryDir dir;
    auto prefs = qv::settings::Preferences::Open(QDir(dir.path()).filePath("prefs.json").toStdString()).value();
    // Benchmarks send nothing: no community report to the built-in address.
    (void)prefs->SetFlag(qv::settings::communityReportingKey, false);
    // The store saves through prefs. The first failed Add prints its error and ends the run with
    // status 1.
    qv::history::Store store(prefs);
    for (int scan = 0; scan < kEntries; ++scan) {
        if (auto saved = store.Add(entry(scan)); !saved) {
            std::fprintf(stderr, "history_bench: %s\n", saved.error().message().c_str());
            return 1;
        }
    }
    // This is the size of the text held under the history key once all 20 entries are saved.
    const std::size_t storedBytes = prefs->Text(qv::history::historyKey).size();

    auto window = qv::ui::NewWindow(app, {.prefs = prefs,
                                          .apiKeyEntry = std::make_shared<qv::settings::testing::FakeCredentialEntry>(),
                                          .latestRelease = {},
                                          .scanSource = qv::ui::testing::ScriptedScan({}).source(),
                                          .historyClock = std::nullopt,
                                          .notifiers = {}});
    window->show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
    window->resize(1600, 900);
    QApplication::processEvents();

    // The first opening is timed on its own. Each later one first switches to the overview page,
    // so the history page is shown anew each time.
    const Opening cold = openHistory(*window);
    std::vector<double> later;
    for (int i = 0; i < kShowings; ++i) {
        window->controller().showOverviewPage();
        QApplication::processEvents();
        later.push_back(openHistory(*window).total());
    }

    std::vector<double> reads;
    for (int i = 0; i < kShowings; ++i) {
        QElapsedTimer t;
        t.start();
        const auto entries = store.All();
        reads.push_back(ms(t));
        // A read that returns anything other than 20 entries ends the run with status 1.
        if (entries.size() != kEntries) return 1;
    }

    std::printf("history: %d entries x %d devices, %.1f MB stored\n", kEntries, kDevices,
                static_cast<double>(storedBytes) / 1e6);
    std::printf("first opening (showHistoryPage -> refresh -> first paint): %.1f ms = refresh %.1f + layout %.1f + "
                "paint %.1f (target < 100 ms)\n",
                cold.total(), cold.refresh, cold.layout, cold.paint);
    // The later openings are summarised by their total alone, not by phase.
    std::printf("later openings: median %.1f ms, max %.1f ms\n", median(later),
                *std::max_element(later.begin(), later.end()));
    std::printf("store read alone (All): median %.1f ms\n", median(reads));
    return 0;
}
