// The overview's watch in the window: the switch and its kept interval, watch
// scans that run by themselves into the history, and a new device's
// notification whose click brings up its row.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <fmt/format.h>

#include "history/history.h"
#include "presence/mac_key.h"
#include "ui/pages/overview/missing_devices.h"
#include "ui/pages/overview/overview_page.h"
#include "ui/pages/overview/results_model.h"
#include "ui/pages/overview/scan_status_line.h"
#include "ui/pages/overview/watch_panel.h"
#include "ui/widgets/themed_text.h"
#include "ui/window/row_actions.h"
#include "ui/window/window_fixture.h"

namespace qv::ui {
namespace {

using testing::ScriptedScan;
using testing::waitUntil;

discover::Device lab(int host, std::string mac, std::string name = {}) {
    return {fmt::format("10.77.0.{}", host), std::move(mac), std::move(name), ""};
}

const discover::Device kGateway = lab(1, "00:1b:63:00:00:01", "gateway.lab");
const discover::Device kLaptop = lab(20, "f0:18:98:00:00:14", "laptop");
const discover::Device kCamera = lab(31, "3c:5a:b4:00:00:1f");

struct Recorded {
    std::vector<platform::DesktopNotification> shown;
    platform::NotificationActivated click;
    bool unavailable = false;  // fails as a bus without the service does
};

struct RecordingNotifier final : platform::DesktopNotifier {
    explicit RecordingNotifier(std::shared_ptr<Recorded> r) : recorded(std::move(r)) {}
    void notify(const platform::DesktopNotification& n, Shown done) override {
        recorded->shown.push_back(n);
        if (recorded->unavailable) return done(std::unexpected(Error::wrap("notifications", Error("no service on the bus"))));
        done(static_cast<std::uint32_t>(recorded->shown.size()));
    }
    std::shared_ptr<Recorded> recorded;
};

class WatchTest : public testing::WindowTest {
protected:
    void TearDown() override {
        qunsetenv("QUORVALAN_SCANNER_WATCH_SECONDS");
        endBackgroundWork();
    }

    void openWatching(std::vector<discover::Device> found) {
        ScriptedScan::Plan plan;
        plan.devices = std::move(found);
        plan.threads = 1;
        scan_ = std::make_unique<ScriptedScan>(plan);
        WindowDeps deps;
        deps.scanSource = scan_->source();
        deps.notifiers = [recorded = recorded_](platform::NotificationActivated activated) {
            recorded->click = std::move(activated);
            return std::make_unique<RecordingNotifier>(recorded);
        };
        window_.reset();
        open(std::move(deps));
    }

    WatchPanel& panel() { return *c().overviewPage->watchPanel(); }
    std::size_t saved() { return c().history->All().size(); }

    std::shared_ptr<Recorded> recorded_ = std::make_shared<Recorded>();
    std::unique_ptr<ScriptedScan> scan_;
};

TEST_F(WatchTest, TheSwitchScansAtOnceAndTheIntervalIsKept) {
    openWatching({kGateway, kLaptop});
    EXPECT_EQ(panel().interval(), std::chrono::minutes(5));
    EXPECT_EQ(panel().intervalSelect()->currentText(), QStringLiteral("Every 5 minutes"));
    EXPECT_EQ(panel().stateLabel()->text(), QStringLiteral("Off"));

    panel().intervalSelect()->setCurrentIndex(2);
    emit panel().intervalSelect()->activated(2);
    panel().toggle()->click();
    EXPECT_TRUE(c().scanning);
    EXPECT_EQ(panel().stateLabel()->text(), QStringLiteral("On \u00B7 scanning now"));
    ASSERT_TRUE(waitUntil([&] { return !c().scanning && saved() == 1; }));
    EXPECT_TRUE(panel().stateLabel()->text().startsWith(QStringLiteral("On \u00B7 next scan at ")));

    // A new window over the same preferences offers the interval chosen, and
    // does not watch until asked.
    ASSERT_TRUE(prefs()->WaitForWrites(std::chrono::seconds(5)));
    ASSERT_TRUE(waitForBackground(std::chrono::seconds(5)));
    openWatching({kGateway});
    EXPECT_EQ(panel().interval(), std::chrono::minutes(15));
    EXPECT_FALSE(panel().toggle()->isChecked());
    EXPECT_FALSE(c().scanning);
}

TEST_F(WatchTest, ADeviceThatJoinsBetweenWatchScansIsNotifiedAndItsClickOpensItsRow) {
    qputenv("QUORVALAN_SCANNER_WATCH_SECONDS", "1");
    openWatching({kGateway, kLaptop});
    panel().toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning && saved() == 1; }));

    scan_->setDevices({kGateway, kLaptop, kCamera});
    // The next watch scan starts by itself and is saved like any other.
    ASSERT_TRUE(waitUntil([&] { return saved() == 2 && !recorded_->shown.empty(); }));
    ASSERT_EQ(recorded_->shown.size(), 1u);
    EXPECT_EQ(recorded_->shown[0].summary, "New device on your network");
    EXPECT_TRUE(recorded_->shown[0].body.ends_with(" at 10.77.0.31")) << recorded_->shown[0].body;
    panel().toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning; }));

    // The row is hidden by a search and the window is on another page when
    // the person clicks the notification.
    c().searchEntry->setText(QStringLiteral("laptop"));
    c().showHistoryPage();
    recorded_->click(1);
    ASSERT_TRUE(waitUntil([&] { return c().overviewPage->isVisible(); }));
    EXPECT_TRUE(c().searchEntry->text().isEmpty());
    const QModelIndex current = c().table->currentIndex();
    ASSERT_TRUE(current.isValid());
    const rows::Row* row = visibleRowAt(c(), current.row());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->IP, "10.77.0.31");
    EXPECT_TRUE(c().table->selectionModel()->isRowSelected(current.row(), {}));
}

// What the watch has to say after a scan goes on the line under the status,
// after the comparison's note, so the status itself stays whole in view.
TEST_F(WatchTest, AWatchNoteJoinsTheLineUnderTheScansStatus) {
    recorded_->unavailable = true;
    openWatching({kGateway, kLaptop});
    panel().toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning && saved() == 1; }));
    scan_->setDevices({kGateway, kLaptop, kCamera});
    c().onScan();  // the person's own scan is a pass too
    const QString unavailable = QStringLiteral("Desktop notifications are not available: no service on the bus");
    ASSERT_TRUE(waitUntil([&] {
        const QString whole = c().statusLine->text();
        return !c().scanning && whole.contains(unavailable) && whole.contains(QStringLiteral(" since "));
    })) << c().statusLine->text().toStdString();
    EXPECT_TRUE(c().statusLine->shownText().startsWith(QStringLiteral("3 devices on ")));
    EXPECT_FALSE(c().statusLine->shownText().contains(QStringLiteral("Desktop"))) << c().statusLine->shownText().toStdString();
    EXPECT_FALSE(c().statusLine->shownNote().isEmpty());
    panel().toggle()->click();
}

// A device that an earlier scan of this network saw, away when the watch
// began, is back when it returns: no notification.
TEST_F(WatchTest, ADeviceEarlierScansSawIsNotNewWhenItReturns) {
    qputenv("QUORVALAN_SCANNER_WATCH_SECONDS", "1");
    openWatching({kGateway, kLaptop, kCamera});
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning && saved() == 1; }));
    scan_->setDevices({kGateway, kLaptop});
    panel().toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning && saved() == 2; }));
    scan_->setDevices({kGateway, kLaptop, kCamera});
    const auto& tracked = c().overviewPage->watch().tracker().devices();
    ASSERT_TRUE(waitUntil([&] { return tracked.contains(presence::macKey(kCamera.MAC)); }));
    panel().toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning; }));
    EXPECT_TRUE(recorded_->shown.empty());
}

// A device that misses a watch pass or two is asleep, not gone: the missing
// list and the status count follow the watch's three misses in a row.
TEST_F(WatchTest, TheMissingListWaitsForThreeMissedWatchPasses) {
    qputenv("QUORVALAN_SCANNER_WATCH_SECONDS", "1");
    openWatching({kGateway, kLaptop, kCamera});
    panel().toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning && saved() == 1; }));
    scan_->setDevices({kGateway, kLaptop});

    const std::string camera = presence::macKey(kCamera.MAC);
    const auto& tracked = c().overviewPage->watch().tracker().devices();
    const auto& lines = c().overviewPage->missingList()->lines();
    // Read between two passes, once the pass's comparison is shown.
    const auto settled = [&](auto missed) {
        const auto found = tracked.find(camera);
        return found != tracked.end() && missed(found->second) && !c().scanning &&
               c().statusLine->text().contains(QStringLiteral(" since "));
    };
    std::size_t linesOnce = 99;
    QString statusOnce;
    ASSERT_TRUE(waitUntil([&] {
        if (!settled([](const presence::TrackedDevice& d) { return d.Missed == 1; })) return false;
        linesOnce = lines.size();
        statusOnce = c().statusLine->text();
        return true;
    }));
    EXPECT_EQ(linesOnce, 0u);
    EXPECT_FALSE(statusOnce.contains(QStringLiteral("missing"))) << statusOnce.toStdString();

    QString goneLine;
    QString statusGone;
    ASSERT_TRUE(waitUntil([&] {
        if (!settled([](const presence::TrackedDevice& d) { return d.Gone; }) || lines.size() != 1) return false;
        goneLine = lines[0]->text();
        statusGone = c().statusLine->text();
        return true;
    }));
    panel().toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning; }));
    EXPECT_TRUE(goneLine.contains(QStringLiteral("10.77.0.31"))) << goneLine.toStdString();
    EXPECT_TRUE(statusGone.contains(QStringLiteral("1 missing"))) << statusGone.toStdString();
}

// Passes every few minutes would push every other scan out of the history.
TEST_F(WatchTest, AWatchPassThatFindsTheSameDevicesRefreshesTheLastScan) {
    qputenv("QUORVALAN_SCANNER_WATCH_SECONDS", "1");
    openWatching({kGateway, kLaptop});
    panel().toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning && saved() == 1; }));
    const Timestamp first = c().history->All()[0].Time;
    // A pass that saved beside the first would never show one refreshed scan.
    EXPECT_TRUE(waitUntil([&] {
        const auto all = c().history->All();
        return all.size() == 1 && all[0].Time > first;
    }));
    scan_->setDevices({kGateway});
    EXPECT_TRUE(waitUntil([&] { return saved() == 2; }));
    panel().toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning; }));
}

// A pass that comes by itself must not undo what the person set.
TEST_F(WatchTest, AWatchPassKeepsTheSearchTheFilterAndTheSelectedDevice) {
    qputenv("QUORVALAN_SCANNER_WATCH_SECONDS", "1");
    openWatching({kGateway, kLaptop, kCamera});
    panel().toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning && saved() == 1; }));
    c().filterSelect->setCurrentText(QStringLiteral("Not yet enriched"));
    const int filter = c().filterSelect->currentIndex();
    c().searchEntry->setText(QStringLiteral("10.77.0"));
    for (int i = 0; i < c().tableModel->rowCount(); ++i) {
        if (visibleRowAt(c(), i)->IP == "10.77.0.31") c().table->setCurrentIndex(c().tableModel->index(i, 0));
    }
    const auto selected = [&]() -> std::string {
        const QModelIndex current = c().table->currentIndex();
        const rows::Row* row = current.isValid() ? visibleRowAt(c(), current.row()) : nullptr;
        return row ? row->IP : std::string();
    };
    ASSERT_EQ(selected(), "10.77.0.31");

    const auto& gateway = c().overviewPage->watch().tracker().devices().at(presence::macKey(kGateway.MAC));
    const Timestamp first = gateway.LastSeen;
    ASSERT_TRUE(waitUntil([&] { return gateway.LastSeen > first && !c().scanning; }));
    panel().toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !c().scanning; }));
    EXPECT_EQ(c().searchEntry->text(), QStringLiteral("10.77.0"));
    EXPECT_EQ(c().filterSelect->currentIndex(), filter);
    EXPECT_EQ(selected(), "10.77.0.31");
}

}  // namespace
}  // namespace qv::ui
