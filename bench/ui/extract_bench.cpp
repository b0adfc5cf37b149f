// The extract page under a large paste: 1 MB of log text with 5,000 unique
// addresses, from the text area to a filled table, against a scripted
// extraction service on loopback. Prints the total time, the interface
// thread's busy time and its longest stretch without returning to the event
// loop, and the cost of the steps that run there. Run with
// QT_QPA_PLATFORM=offscreen from a Release build. Sends nothing beyond
// loopback.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "settings/fake_credentials.h"
#include "settings/preferences.h"
#include "settings/settings.h"
#include "theme/brand.h"
#include "ui/pages/extract/extract_model.h"
#include "ui/pages/extract/extract_page.h"
#include "ui/scan/scripted_scan.h"
#include "ui/window/background.h"
#include "ui/window/main_window.h"
#include "ui/window/new_window.h"

namespace {

// There are 5,000 distinct indices, each yielding a distinct MAC and IP.
constexpr int kAddresses = 5'000;
// This is 1,048,576 bytes. The loop stops at the first line that takes the text past it, so the
// text ends slightly larger.
constexpr std::size_t kTextBytes = 1 << 20;

// Only the low two bytes vary for i below 5,000. For example, i = 300 gives 02:1b:63:00:01:2c.
std::string mac(int i) { return fmt::format("02:1b:63:{:02x}:{:02x}:{:02x}", (i >> 16) & 0xff, (i >> 8) & 0xff, i & 0xff); }

// Log lines naming each address about twice, up to 1 MB.
std::string logText() {
    std::string text;
    for (int line = 0; text.size() < kTextBytes; ++line) {
        const int i = line % kAddresses;
        // The third octet is i / 250, from 0 to 19, and the fourth is i % 250 + 1, from 1 to 250,
        // so each index has its own IP. For example, i = 251 gives 10.77.1.2. The minutes and
        // seconds come from the line number.
        text += fmt::format("Dec 15 10:{:02}:{:02} gw dhcpd[812]: DHCPACK on 10.77.{}.{} to {} (host-{}) via eth0 "
                            "lease 86400\n",
                            line / 60 % 60, line % 60, i / 250, i % 250 + 1, mac(i), i);
    }
    return text;
}

std::string answer() {
    nlohmann::json results = nlohmann::json::array();
    for (int i = 0; i < kAddresses; ++i) {
        // There is one result per address, in index order. Two in three are registered with an
        // organization, and the rest get a JSON null. One in seven is marked likely randomized.
        results.push_back({{"input", mac(i)},
                           {"mac", mac(i)},
                           {"valid", true},
                           {"registered", i % 3 != 0},
                           {"organization", i % 3 != 0 ? nlohmann::json("Dell Inc.") : nlohmann::json()},
                           {"country", "US"},
                           {"device", {{"category", "computer"}, {"confidence", "medium"}}},
                           {"randomization", {{"confidence", i % 7 == 0 ? "likely" : "unlikely"}}}});
    }
    // The body is serialised once here and returned unchanged for every POST.
    return nlohmann::json{{"results", results}}.dump();
}

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// Ticks on every turn of the event loop: a gap between two ticks is the
// work done in one turn. Gaps under 1 ms count as idle spinning.
struct TurnMeter {
    // A zero-interval timer fires once per turn of the event loop.
    QTimer tick;
    QElapsedTimer clock;
    // This sums only the gaps of 1 ms or more, in nanoseconds.
    qint64 busy = 0;
    // This is the largest gap seen since the last reset, short ones included.
    qint64 longest = 0;

    TurnMeter() {
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            // The gap is the time since the previous tick or reset. Restarting the clock right
            // after reading it starts the next gap here.
            const qint64 gap = clock.nsecsElapsed();
            clock.restart();
            if (gap >= 1'000'000) busy += gap;
            longest = std::max(longest, gap);
        });
        // Resetting before start makes the first gap count from construction.
        reset();
        tick.start();
    }
    void reset() {
        busy = longest = 0;
        clock.restart();
    }
};

// Each processEvents call may run for up to 20 ms, so the wait can overrun millis by about one
// call.
void settle(int millis) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < millis) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::theme::applyVariant(app, qv::theme::Variant::Light);
    const std::string text = logText();
    const std::string body = answer();
    qv::testing::LoopbackServer service;
    // The handler captures body by reference. body lives until main returns, after the server is
    // done with it.
    service.server().Post("/v1/mac/extract", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/json");
    });
    service.start();

    QTemporaryDir dir;
    // The preference file lives in a temporary directory removed when dir goes out of scope.
    auto prefs = qv::settings::Preferences::Open(dir.filePath(QStringLiteral("prefs.json")).toStdString()).value();
    // Benchmarks send nothing: no community report to the built-in address.
    (void)prefs->SetFlag(qv::settings::communityReportingKey, false);
    (void)prefs->SetText("quorvalan.baseURL", service.url());
    auto keys = std::make_shared<qv::settings::testing::FakeCredentialEntry>();
    keys->secret = "qv_live_bench";
    // The scan source is a scripted scan with an empty plan, and the key entry holds a fixed fake
    // secret.
    auto window = qv::ui::NewWindow(app, {.prefs = prefs,
                                          .apiKeyEntry = keys,
                                          .latestRelease = {},
                                          .scanSource = qv::ui::testing::ScriptedScan({}).source(),
                                          .historyClock = std::nullopt,
                                          .notifiers = {}});
    window->resize(1600, 900);
    window->show();
    qv::ui::Controller& c = window->controller();
    c.onExtractText();
    auto& page = *static_cast<qv::ui::ExtractPage*>(c.extractPage);
    // Pumping events for 500 ms keeps the window's start-up layouts and paints out of the meter's
    // figures.
    settle(500);

    // The paste runs inside one turn, as a user's paste would.
    TurnMeter meter;
    QElapsedTimer total;
    total.start();
    QElapsedTimer step;
    const QString pasted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    double pasteMs = 0;
    // Queuing the paste with a zero-delay timer makes it run inside a turn of the event loop, so
    // the meter sees it as one gap. pasteMs covers only the setPlainText call.
    QTimer::singleShot(0, [&] {
        step.start();
        page.input()->setPlainText(pasted);
        pasteMs = ms(step.nsecsElapsed());
    });
    // Follow-on events the paste queued run within this window and count toward busy and longest.
    settle(300);
    const double pasteBusyMs = ms(meter.busy);
    const double pasteLongestMs = ms(meter.longest);

    // Resetting the meter and the total timer here keeps the paste out of the extract figures.
    meter.reset();
    total.restart();
    double clickMs = 0;
    QTimer::singleShot(0, [&] {
        step.start();
        page.extractButton()->click();
        clickMs = ms(step.nsecsElapsed());
    });
    // This first pass runs the queued click. If extracting() is already false afterwards, the wait
    // loop below is skipped.
    QApplication::processEvents();
    while (page.extracting()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    // The total is read before the 100 ms settle, so the table's first paints count in busy and
    // longest but not in the total.
    const double extractTotalMs = ms(total.nsecsElapsed());
    // The table's first paints.
    settle(100);
    const double extractBusyMs = ms(meter.busy);
    const double extractLongestMs = ms(meter.longest);

    std::printf("text: %zu bytes, %d unique addresses; %d rows in the table\n", text.size(), kAddresses,
                page.model()->rowCount());
    std::printf("paste into the text area: setPlainText %.1f ms; interface thread busy %.1f ms, longest turn %.1f ms\n", pasteMs,
                pasteBusyMs, pasteLongestMs);
    std::printf("extract and look up to a painted table: %.0f ms in total; interface thread busy %.1f ms, longest "
                "turn %.1f ms (the button's click %.1f ms)\n",
                extractTotalMs, extractBusyMs, extractLongestMs, clickMs);

    // Each sample times only the setText call. Work it defers to later turns is not counted.
    std::vector<double> refreshes;
    for (int i = 0; i < 20; ++i) {
        step.restart();
        // Alternating between two queries makes every call change the text.
        page.searchEntry()->setText(i % 2 == 0 ? QStringLiteral("host") : QStringLiteral("02:1b:63:00:1"));
        refreshes.push_back(ms(step.nsecsElapsed()));
    }
    std::sort(refreshes.begin(), refreshes.end());
    // With 20 samples, index 10, the eleventh smallest, serves as the median.
    std::printf("search over %d results: median %.1f ms, max %.1f ms\n", kAddresses, refreshes[refreshes.size() / 2],
                refreshes.back());
    step.restart();
    // The row count is read straight after the change.
    page.filterSelect()->setCurrentIndex(1);
    std::printf("filter change: %.1f ms (%d visible)\n", ms(step.nsecsElapsed()), page.model()->rowCount());

    step.restart();
    // The timed span includes one processEvents pass after clear.
    page.clear();
    QApplication::processEvents();
    std::printf("clear: %.1f ms\n", ms(step.nsecsElapsed()));
    // The window is destroyed first, then background work gets up to 5 s to finish.
    window.reset();
    qv::ui::waitForBackground(std::chrono::seconds(5));
    return 0;
}
