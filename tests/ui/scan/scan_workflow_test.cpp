/*
 * Runs whole scans in the main window, from the button press to the saved history. Scans are
 * played by ScriptedScan plans, and vendor lookups and community reports go to a loopback HTTP
 * service. A test opens the window through openWith or openRecording, starts a scan with onScan or
 * runScan(true), releases the plan's holds at chosen points, and waits for finished(). saved()
 * then waits for the background work and the preference writer before it reads the history. Plans
 * set threads = 1 when a test reads rows by index, which keeps the rows in plan order.
 */
#include <future>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>

#include "history/history.h"
#include "loopback_server.h"
#include "settings/settings.h"
#include "theme/fonts.h"
#include "ui/delegates/table_roles.h"
#include "ui/dialogs/device_details_dialog.h"
#include "ui/pages/history/history_page.h"
#include "ui/pages/overview/interface_picker.h"
#include "ui/pages/overview/results_model.h"
#include "ui/scan/scripted_scan.h"
#include "ui/widgets/announced.h"
#include "ui/widgets/embedded_progress.h"
#include "ui/pages/overview/scan_status_line.h"
#include "ui/window/background.h"
#include "ui/window/row_actions.h"
#include "ui/window/window_fixture.h"

namespace qv::ui {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedScan;
using testing::waitUntil;


discover::Device device(int host, std::string name = {}, std::string hint = {}) {
    return {fmt::format("10.77.0.{}", host), fmt::format("00:1b:63:00:00:{:02x}", host), std::move(name),
            std::move(hint)};
}

// Builds one unnamed device per host, in the order given.
std::vector<discover::Device> devices(std::initializer_list<int> hosts) {
    std::vector<discover::Device> out;
    for (int host : hosts) out.push_back(device(host));
    return out;
}

// A lookup service on loopback: answers each batch with `answer`, records
// the addresses asked for, and can hold its answer until released.
class LookupService {
public:
    using Answer = std::function<void(const nlohmann::json& macs, httplib::Response&)>;

    // Registers both routes before start(). While hold_ is set, the batch handler re-checks it
    // every 5 ms. wait_for releases lock_ while it waits, so batches() and signalPosts() can still
    // be read from the test thread.
    explicit LookupService(Answer answer) : answer_(std::move(answer)) {
        srv_.server().Post("/v1/mac/batch", [this](const httplib::Request& req, httplib::Response& res) {
            const auto macs = nlohmann::json::parse(req.body).at("macs");
            {
                std::unique_lock guard(lock_);
                asked_.push_back(macs);
                while (hold_) released_.wait_for(guard, 5ms);
            }
            // answer_ runs after the guard's scope ends, so a slow answer never blocks the
            // counters.
            answer_(macs, res);
        });
        // Keeps each community report body whole and accepts it with 202. Tests read the signals
        // array back through signalPosts.
        srv_.server().Post("/v1/community/device-signals", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard guard(lock_);
            signals_.push_back(nlohmann::json::parse(req.body));
            res.status = 202;
        });
        srv_.start();
    }
    // Releases any held batch before the members are destroyed, so a handler still waiting can
    // return before the server stops.
    ~LookupService() { release(); }

    std::string url() const { return srv_.url(); }
    void holdAnswers() { hold_ = true; }
    void release() {
        hold_ = false;
        released_.notify_all();
    }
    // Counts every batch request received, including one still held.
    int batches() const {
        std::lock_guard guard(lock_);
        return static_cast<int>(asked_.size());
    }
    std::vector<nlohmann::json> signalPosts() const {
        std::lock_guard guard(lock_);
        return signals_;
    }

private:
    Answer answer_;
    mutable std::mutex lock_;
    std::condition_variable released_;
    // Atomic, because the handler reads it on a server thread while the test thread writes it.
    std::atomic<bool> hold_{false};
    std::vector<nlohmann::json> asked_;
    std::vector<nlohmann::json> signals_;
    // Declared last, so it is destroyed first: the server stops while the lock, the condition and
    // the vectors its handlers use still exist.
    qv::testing::LoopbackServer srv_;
};

// Every address is a registered vendor; results come back in reverse order.
void reversedVendors(const nlohmann::json& macs, httplib::Response& res) {
    // Walks macs from back to front, so result i answers input n-1-i. The client must match each
    // result by its address, not by its position.
    nlohmann::json results = nlohmann::json::array();
    for (auto it = macs.rbegin(); it != macs.rend(); ++it) {
        results.push_back(
            {{"input", *it}, {"mac", *it}, {"valid", true}, {"registered", true}, {"organization", "Dell Inc."}});
    }
    res.set_content(nlohmann::json{{"results", results}}.dump(), "application/json");
}

class ScanWorkflowTest : public testing::WindowTest {
protected:
    // Cancels a scan the test left running and waits for it, then for the background work.
    // processEvents delivers their queued results while the window still exists.
    void TearDown() override {
        if (window_) {
            if (c().scanCancel) c().scanCancel();
            waitUntil([&] { return !c().scanning; });
        }
        ASSERT_TRUE(waitForBackground(5s));
        QCoreApplication::processEvents();
    }

    // Opens the window with the plan's scan source in place of real discovery.
    MainWindow& openWith(const ScriptedScan& scan) {
        WindowDeps deps;
        deps.scanSource = scan.source();
        return open(std::move(deps));
    }

    // Writes the service URL and an API key through a separate Store over the same prefs and keys,
    // before open(). The window then starts signed in against the loopback service.
    void signIn(const LookupService& service) {
        settings::Store store(prefs(), keys_);
        store.SetBaseURL(service.url()).value();
        store.SetAPIKey("qv_live_test").value();
    }

    // Connects to textSet, so every status text is appended to statuses in order, even one
    // replaced before the test could read it.
    MainWindow& openRecording(const ScriptedScan& scan) {
        MainWindow& window = openWith(scan);
        QObject::connect(c().statusLine, &ScanStatusLine::textSet, c().statusLine,
                         [this](const QString& text) { statuses.push_back(text); });
        return window;
    }

    // Every status text set since the window opened (or the list was cleared).
    QStringList statuses;

    // The shown text can be a short form, such as Scan failed…, while fullStatus returns the whole
    // message.
    QString status() { return c().statusLine->shownText(); }
    QString fullStatus() { return c().statusLine->text(); }
    bool finished() { return !c().scanning; }
    // The preference store's writer saves it off the interface thread.
    std::vector<history::Entry> saved() {
        // Waits for the background work first and then the writer, because the history save goes
        // through both. EXPECT rather than ASSERT, since the helper returns a value.
        EXPECT_TRUE(waitForBackground(5s));
        EXPECT_TRUE(c().store->WaitForWrites(5s));
        return c().history->All();
    }
};

TEST_F(ScanWorkflowTest, ShowsDevicesLiveAndFinishesWithTheDiscoverySummary) {
    ScriptedScan::Plan plan;
    plan.devices = devices({1, 11, 12, 13});
    plan.devices.push_back(device(12, "duplicate"));  // a second event for one IP
    // Pauses the scan before discovery ends, so the live state can be checked mid-scan.
    plan.holdDiscovery = true;
    ScriptedScan scan(plan);
    openRecording(scan);
    EXPECT_EQ(status(), QStringLiteral("Ready for your first scan"));
    EXPECT_EQ(c().body->currentWidget(), c().emptyState);

    // Starting turns the button into a danger-styled Stop scan and disables the advanced button
    // and the interface picker until the scan ends.
    c().onScan();
    EXPECT_EQ(c().scanBtn->text(), QStringLiteral("Stop scan"));
    EXPECT_EQ(c().scanBtn->property("importance").toString(), QStringLiteral("danger"));
    EXPECT_FALSE(c().advancedBtn->isEnabled());
    EXPECT_FALSE(c().interfacePicker->isEnabled());
    EXPECT_EQ(c().body->currentWidget(), c().tableCard);
    EXPECT_TRUE(c().scanProgress->isVisibleTo(c().window));

    // The status counts four distinct IPs: the duplicate event for host 12 updates its row instead
    // of adding a fifth.
    ASSERT_TRUE(waitUntil([&] { return scan.holding() && status() == QStringLiteral("4 devices found so far…"); }))
        << status().toStdString();
    EXPECT_EQ(c().tableModel->rowCount(), 4);
    EXPECT_EQ(c().deviceCount->text(), QStringLiteral("4"));

    scan.release();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    EXPECT_EQ(statuses, (QStringList{"Detecting your network…", "4 devices found so far…",
                                     "4 devices on 10.77.0.10/24 in 4.3s."}));
    EXPECT_EQ(c().scanBtn->text(), QStringLiteral("Scan network"));
    EXPECT_TRUE(c().scanBtn->isEnabled());
    EXPECT_TRUE(c().advancedBtn->isEnabled());
    EXPECT_FALSE(c().scanProgress->isVisibleTo(c().window));
    EXPECT_EQ(c().tableFooterShowing->text(), QStringLiteral("Showing 4 of 4 devices"));

    // Not enriched: there is no key, and the 00:1b:63 prefix is not in the local registry.
    const auto entries = saved();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Subnet, "10.77.0.10/24");
    EXPECT_EQ(entries[0].Network, "Lab Wi-Fi");
    EXPECT_FALSE(entries[0].Stopped);
    ASSERT_EQ(entries[0].Devices.size(), 4u);
    EXPECT_FALSE(entries[0].Devices[0].Enriched);
}

TEST_F(ScanWorkflowTest, NamesAnnouncedLaterReachTheirRowsInPlace) {
    settings::Store(prefs(), keys_).SetCommunityReportingEnabled(false).value();  // no report leaves loopback
    ScriptedScan::Plan plan;
    // Both rows start with only a TTL guess as their hint. The update later gives host 12 a name.
    plan.devices = {device(11, "", "Linux/macOS/Unix (TTL 64)"), device(12, "", "Linux/macOS/Unix (TTL 64)")};
    plan.updates = {device(12, "", "Living Room")};
    plan.threads = 1;  // rows in the order above
    plan.holdDiscovery = true;
    ScriptedScan scan(plan);
    openWith(scan);
    c().onScan();
    // Applied with a refresh while the scan still runs, to the row itself,
    // which the name now heads (the device has no host name).
    ASSERT_TRUE(waitUntil([&] {
        return scan.holding() && c().tableModel->rowCount() == 2 &&
               c().tableModel->index(1, ResultsModel::colDevice).data().toString() == QStringLiteral("Living Room");
    }));
    // The update changed the row in place: there are still two rows.
    EXPECT_EQ(c().rows.size(), 2u);
    EXPECT_EQ(c().rows[0]->LocalHint, "Linux/macOS/Unix (TTL 64)");
    EXPECT_NE(c().tableModel->index(0, ResultsModel::colDevice).data().toString(), "Linux/macOS/Unix (TTL 64)")
        << "a guess heads no row";
    scan.release();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    // Once the scan ends, the row's own LocalHint holds the announced name.
    EXPECT_EQ(c().rows[1]->LocalHint, "Living Room");
    // The history keeps what the devices finally announced.
    const auto entries = saved();
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries[0].Devices.size(), 2u);
    EXPECT_EQ(entries[0].Devices[0].LocalHint, "Linux/macOS/Unix (TTL 64)");
    EXPECT_EQ(entries[0].Devices[1].LocalHint, "Living Room");
}

TEST_F(ScanWorkflowTest, StopDuringDiscoveryEndsAsStoppedAndSavesTheRows) {
    ScriptedScan::Plan plan;
    plan.devices = devices({1, 11});
    plan.holdDiscovery = true;
    // Probes in flight still answer while discovery winds down, and reach
    // the end of the sweep: neither may take the stop's text away.
    plan.lateDevices = devices({12, 13});
    // A sweep of 4 addresses: the two late devices arrive during the 300 ms wind-down after the
    // stop.
    plan.total = 4;
    plan.windDown = 300ms;
    ScriptedScan scan(plan);
    openRecording(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return scan.holding() && status() == QStringLiteral("2 devices found so far…"); }));

    c().onScanButtonTapped();
    EXPECT_EQ(status(), QStringLiteral("Stopping scan…"));
    EXPECT_FALSE(c().scanBtn->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    // Stopping scan… stays in place while the late devices and the end of the sweep arrive. The
    // final text counts all four devices.
    EXPECT_EQ(statuses, (QStringList{"Detecting your network…", "2 devices found so far…", "Stopping scan…",
                                     "4 devices found before the scan was stopped."}));
    EXPECT_TRUE(c().userStopped);
    // Each saved() call waits again before reading, so calling it twice is harmless.
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_TRUE(saved()[0].Stopped);
}

TEST_F(ScanWorkflowTest, TheKeyboardFocusStaysOnTheScanButtonThroughStartAndStop) {
    ScriptedScan::Plan plan;
    plan.devices = devices({1});
    plan.holdDiscovery = true;
    ScriptedScan scan(plan);
    WindowDeps deps;
    deps.scanSource = scan.source();
    // The window must be shown and active for keyboard focus and key presses to reach the button.
    openShown(std::move(deps));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    c().scanBtn->setFocus();
    // Space on a focused push button clicks it.
    QTest::keyClick(c().scanBtn, Qt::Key_Space);
    EXPECT_EQ(c().scanBtn->text(), QStringLiteral("Stop scan"));
    EXPECT_TRUE(c().scanBtn->hasFocus());
    ASSERT_TRUE(waitUntil([&] { return scan.holding(); }));
    QTest::keyClick(c().scanBtn, Qt::Key_Space);
    // The second Space stops the scan. The button is disabled while stopping, which takes focus
    // from a Qt widget, so the test checks that focus comes back.
    EXPECT_FALSE(c().scanBtn->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    EXPECT_TRUE(c().scanBtn->hasFocus()) << "the focus comes back once the stop is done";
}

TEST_F(ScanWorkflowTest, ARefreshDueAfterItsScanEndedLeavesTheNextScansStatusAlone) {
    ScriptedScan::Plan plan;
    // Pauses each scan at its start until release.
    plan.holdStart = true;
    plan.devices = devices({1, 11});
    ScriptedScan scan(plan);
    openRecording(scan);
    scan.release();  // the first scan passes its hold at once
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    // Cleared, so only the second scan's texts are counted.
    statuses.clear();
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return scan.holding(); }));
    QTest::qWait(300);  // longer than the refresh interval
    // A periodic refresh left over from the first scan must not replace the second scan's
    // Detecting your network… with stale counts.
    EXPECT_EQ(statuses, QStringList{"Detecting your network…"});
}

TEST_F(ScanWorkflowTest, TheDefaultWindowShowsEveryColumnAndHostileTextsStayInTheirPlace) {
    ScriptedScan::Plan plan;
    // A 253-character name, a name with a newline followed by a fake row, and an 8192-character
    // hint.
    plan.devices = {device(11, std::string(253, 'n')),
                    // A right-to-left override that would show "txt.exe", and a fake row.
                    device(12, "tv\nFAKEROW 10.77.0.99 de:ad:be:ef:00:01", "Printer \xE2\x80\xAE" "exe.txt end-of-hint"),
                    device(13, "kiosk", std::string(8192, 'h'))};
    plan.threads = 1;  // rows in this order
    ScriptedScan scan(plan);
    WindowDeps deps;
    deps.scanSource = scan.source();
    openShown(std::move(deps));
    // The offscreen screen is narrower than a desktop: the fit to it has run.
    window_->resize(1120, 660);
    c().onScan();
    // The comparison's line under the status comes last and moves the table.
    ASSERT_TRUE(waitUntil([&] { return finished() && !c().statusLine->shownNote().isEmpty(); }));

    QTableView* table = c().table;
    // A scroll range follows a new size a turn of the event loop later.
    (void)waitUntil([&] { return table->horizontalScrollBar()->maximum() == 0; });
    // The arrow column's right edge must lie inside the viewport, so reaching it needs no scroll.
    const int arrowEnd = table->columnViewportPosition(ResultsModel::colArrow) + table->columnWidth(ResultsModel::colArrow);
    EXPECT_LE(arrowEnd, table->viewport()->width());
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
    // The longest address and a MAC read whole in their columns.
    const QFontMetrics mono(theme::font(theme::FontResource::IBMPlexMonoRegular, 13));
    // Each column must fit its widest sample text plus 20 pixels of room.
    EXPECT_LE(mono.horizontalAdvance(QStringLiteral("255.255.255.255")) + 20, table->columnWidth(ResultsModel::colIP));
    EXPECT_LE(mono.horizontalAdvance(QStringLiteral("de:ad:be:ef:00:01")) + 20, table->columnWidth(ResultsModel::colMAC));

    // The newline shows as a backslash and an n, so the name stays on one line and cannot pass as
    // a second row.
    const QString fake = c().tableModel->index(1, ResultsModel::colDevice).data().toString();
    EXPECT_EQ(fake, QStringLiteral(R"(tv\nFAKEROW 10.77.0.99 de:ad:be:ef:00:01)"));
    EXPECT_TRUE(c().tableModel->index(1, ResultsModel::colDevice)
                    .data(Qt::AccessibleDescriptionRole)
                    .toString()
                    .contains(QStringLiteral(R"(Printer \u202eexe.txt)")));

    // No text makes a details dialog outgrow the default window: a long value
    // shows a few lines, and a screen reader hears it whole.
    for (const auto& row : c().rows) {
        // Opens each row's details dialog. processEvents lets its layout settle before the sizes
        // are read.
        DeviceDetailsDialog* dialog = showOverviewDeviceDetails(c(), *row);
        QCoreApplication::processEvents();
        EXPECT_LE(dialog->width(), 1000) << row->IP;
        EXPECT_LE(dialog->height(), 660) << row->IP;
        EXPECT_TRUE(dialog->rect().contains(dialog->websiteButton()->geometry())) << row->IP;
        const auto labels = dialog->findChildren<QLabel*>();
        for (const QLabel* label : labels) {
            if (!label->wordWrap()) continue;
            // A word-wrapped label lower than its heightForWidth would cut lines off.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << row->IP << " cut off";
        }
        // Only for the 8192-character hint: one label must carry it whole as its accessible name
        // while showing under 200 characters.
        if (row->LocalHint.size() == 8192) {
            EXPECT_TRUE(std::ranges::any_of(labels, [](const QLabel* l) {
                return l->accessibleName() == QString(8192, QLatin1Char('h')) && l->text().size() < 200;
            }));
        }
        dialog->reject();
        // Deletes the rejected dialog now, through the deferred-delete queue, before the next one
        // opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A wider window gives its room to the device and vendor columns.
    const int ipWidth = table->columnWidth(ResultsModel::colIP);
    const int deviceWidth = table->columnWidth(ResultsModel::colDevice);
    const int vendorWidth = table->columnWidth(ResultsModel::colVendor);
    window_->resize(1600, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->columnWidth(ResultsModel::colIP), ipWidth);
    EXPECT_GT(table->columnWidth(ResultsModel::colDevice), deviceWidth + 150);
    EXPECT_GT(table->columnWidth(ResultsModel::colVendor), vendorWidth + 100);
}

TEST_F(ScanWorkflowTest, AnOpenHistoryPageShowsTheScanOnceItIsSaved) {
    ScriptedScan::Plan plan;
    plan.devices = devices({1, 11});
    ScriptedScan scan(plan);
    WindowDeps deps;
    deps.scanSource = scan.source();
    openShown(std::move(deps));
    c().showHistoryPage();
    auto* page = dynamic_cast<HistoryPage*>(c().historyPage);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->snapshotItems().empty());
    c().onScan();  // by its shortcut, with the history page in front
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    // The page lists the scan only once it is saved, which can come after finished(), hence the
    // second wait.
    ASSERT_TRUE(waitUntil([&] { return page->snapshotItems().size() == 1; }));
}

TEST_F(ScanWorkflowTest, TheInterfacePickerFollowsTheSystemAndKeepsThePickedOne) {
    ScriptedScan scan({});
    openWith(scan);
    QComboBox* select = c().interfacePicker->select();
    // Two entries: Auto-detect and the scripted lan0 interface.
    ASSERT_EQ(select->count(), 2);
    select->setCurrentIndex(1);
    EXPECT_EQ(c().interfacePicker->subnetLabel()->text(), QStringLiteral("10.77.0.10/24"));

    discover::LocalSubnet usb = ScriptedScan::subnet();
    usb.Interface = "usb0";
    usb.LocalIP = *Ipv4::parse("10.88.0.5");
    usb.CIDR = {usb.LocalIP, 24};
    // The new list puts usb0 first, so lan0 moves from index 1 to 2. The picker must follow the
    // picked interface, not keep its index.
    scan.setInterfaces({usb, ScriptedScan::subnet()});
    ASSERT_TRUE(waitUntil([&] { return select->count() == 3; }));
    EXPECT_EQ(select->itemText(1), QStringLiteral("Lab Wi-Fi · usb0"));
    EXPECT_EQ(select->currentText(), QStringLiteral("Lab Wi-Fi · lan0")) << "the picked one stays picked";
    ASSERT_TRUE(c().selectedSubnet());
    EXPECT_EQ(c().selectedSubnet()->Interface, "lan0");

    // With lan0 gone, the picker falls back to index 0, Auto-detect, and selectedSubnet becomes
    // empty.
    scan.setInterfaces({usb});
    ASSERT_TRUE(waitUntil([&] { return select->count() == 2; }));
    EXPECT_EQ(select->currentIndex(), 0) << "gone: back to Auto-detect";
    EXPECT_FALSE(c().selectedSubnet());
}

TEST_F(ScanWorkflowTest, AFailedScanWithoutRowsShowsTheErrorStateAndSavesNothing) {
    ScriptedScan::Plan plan;
    plan.scanError = Error("discover: no usable IPv4 interface: the network is unreachable");
    ScriptedScan scan(plan);
    openWith(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    // The shown text is the short form; fullStatus carries the whole error.
    EXPECT_EQ(status(), QStringLiteral("Scan failed…"));
    EXPECT_EQ(fullStatus(), QStringLiteral("Scan failed: discover: no usable IPv4 interface: the network is unreachable"));
    EXPECT_EQ(c().body->currentWidget(), c().errorState);
    // The spoken announcement adds a lead sentence before the full status.
    EXPECT_EQ(testing::announced(window_.get()), QStringLiteral("No active network found. ") + fullStatus());
    EXPECT_FALSE(c().searchEntry->isVisibleTo(c().window));
    // A scan that failed before finding any rows saves nothing.
    EXPECT_TRUE(saved().empty());
}

// The status names why the history was not saved, once: the store's own
// "the scan was not saved" would only repeat the status's words.
TEST_F(ScanWorkflowTest, AScanTheHistoryCannotSaveSaysWhy) {
    ScriptedScan::Plan plan;
    plan.devices = devices({1, 11});
    ScriptedScan scan(plan);
    openWith(scan);
    // A folder where the preference file belongs makes every write fail.
    QFile::remove(dir_.filePath("prefs.json"));
    // mkpath leaves prefs.json as a folder that is not empty, so the history save cannot write it.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("prefs.json/taken")));
    c().onScan();
    // The save fails after the scan ends, so the test waits until the status mentions the history.
    ASSERT_TRUE(waitUntil([&] { return finished() && fullStatus().contains(QStringLiteral("history")); }))
        << fullStatus().toStdString();
    EXPECT_TRUE(fullStatus().contains(
        QStringLiteral("The scan was not saved to the history: settings: cannot save the preferences: ")))
        << fullStatus().toStdString();
    // The store's own wording must not appear on top of the status's explanation.
    EXPECT_FALSE(fullStatus().contains(QStringLiteral("history: the scan was not saved"))) << fullStatus().toStdString();
}

TEST_F(ScanWorkflowTest, AdvancedPassAddsOnlyNewAddresses) {
    ScriptedScan::Plan plan;
    plan.devices = devices({1, 11});
    plan.holdDiscovery = true;
    // The ARP pass finds host 11 again, plus 20 and 21. Only the two new addresses are added,
    // giving 4 rows.
    plan.arpDevices = devices({11, 20, 21});
    plan.holdArp = true;
    ScriptedScan scan(plan);
    openRecording(scan);
    // Taken before the press, to bound the pass's start time from below.
    const auto pressed = std::chrono::steady_clock::now();
    c().runScan(true);
    ASSERT_TRUE(waitUntil([&] { return scan.holding() && status() == QStringLiteral("2 devices found so far…"); }));
    scan.release();
    ASSERT_TRUE(waitUntil([&] {
        // Read while holdArp pauses the pass: the count includes the ARP finds, and the text says
        // the pass still runs.
        return scan.holding() && fullStatus() == QStringLiteral("4 devices found so far ,  advanced scan still running…");
    })) << fullStatus().toStdString();
    // The progress bar shows no fraction while the advanced pass runs.
    EXPECT_TRUE(c().scanProgress->isIndeterminate());
    scan.release();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    EXPECT_EQ(c().rows.size(), 4u);
    EXPECT_EQ(statuses, (QStringList{"Detecting your network…", "2 devices found so far…", "Running advanced scan…",
                                     "4 devices found so far ,  advanced scan still running…",
                                     "4 devices on 10.77.0.10/24 in 4.3s."}));
    // The pass counts what the neighbour table learnt during the whole scan,
    // not only during the pass.
    ASSERT_TRUE(scan.passScanStart() && scan.scanCalledAt());
    EXPECT_GE(*scan.passScanStart(), pressed);
    EXPECT_LE(*scan.passScanStart(), *scan.scanCalledAt());
}

TEST_F(ScanWorkflowTest, AFailedAdvancedPassKeepsTheResultsAndSaysSoInTheStatus) {
    ScriptedScan::Plan plan;
    plan.devices = devices({1});
    plan.arpError = Error("rawscan: no such interface");
    ScriptedScan scan(plan);
    openWith(scan);
    c().runScan(true);
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    // The failure note follows the summary, and the scan is still saved.
    EXPECT_EQ(fullStatus(),
              QStringLiteral("1 device on 10.77.0.10/24 in 4.3s. Advanced scan didn't complete: rawscan: no such interface"));
    EXPECT_EQ(saved().size(), 1u);
}

TEST_F(ScanWorkflowTest, AnAdvancedPassCutByItsDeadlineSaysHowFarItGot) {
    ScriptedScan::Plan plan;
    plan.devices = devices({1});
    // 100 probed is fewer than the 254 hosts of a /24 (256 addresses less network and broadcast),
    // so the status says the time limit cut the pass short.
    plan.arpProbed = 100;
    ScriptedScan scan(plan);
    openWith(scan);
    c().runScan(true);
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    EXPECT_EQ(fullStatus(), QStringLiteral("1 device on 10.77.0.10/24 in 4.3s. Advanced scan: time limit reached after "
                                           "100 of 254 addresses."));
}

TEST_F(ScanWorkflowTest, SignedInRowsAreEnrichedEvenWhenResultsComeBackInAnotherOrder) {
    LookupService service(reversedVendors);
    signIn(service);
    ScriptedScan::Plan plan;
    plan.devices = devices({1, 11, 12});
    plan.holdDiscovery = true;
    ScriptedScan scan(plan);
    openRecording(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return scan.holding() && status() == QStringLiteral("3 devices found so far…"); }));
    scan.release();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    // The texts name the service asked: here the one the settings chose.
    const QString name = QString::fromStdString(service.url()).mid(QStringLiteral("http://").size());
    EXPECT_EQ(statuses, (QStringList{"Detecting your network…", "3 devices found so far…",
                                     "3 devices on 10.77.0.10/24 in 4.3s.", "Looking up vendors on " + name + "…",
                                     "3 devices, enriched via " + name + "."}));
    for (const auto& row : c().rows) {
        EXPECT_TRUE(row->Enriched) << row->IP;
        EXPECT_EQ(row->Organization, "Dell Inc.");
    }
    // All three rows share one vendor, so the count is 1.
    EXPECT_EQ(c().vendorCount->text(), QStringLiteral("1"));
    ASSERT_EQ(saved().size(), 1u);
    // The third row is enriched even though its result came back first.
    EXPECT_TRUE(saved()[0].Devices[2].Enriched);
}

TEST_F(ScanWorkflowTest, AFailedLookupStillSavesTheScanUnenriched) {
    // Every batch is answered with 500 and an error body.
    LookupService service([](const nlohmann::json&, httplib::Response& res) {
        res.status = 500;
        res.set_content(R"({"error":"down for maintenance"})", "application/json");
    });
    signIn(service);
    ScriptedScan::Plan plan;
    plan.devices = devices({1, 11});
    ScriptedScan scan(plan);
    openWith(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    EXPECT_EQ(status(), QStringLiteral("Vendor lookup failed…"));
    // The full text starts with the client's error prefix.
    EXPECT_TRUE(fullStatus().startsWith(QStringLiteral("Vendor lookup failed: apiclient: "))) << fullStatus().toStdString();
    ASSERT_EQ(saved().size(), 1u);
    // A failed lookup leaves the rows unenriched, but the scan is still saved.
    EXPECT_FALSE(saved()[0].Devices[0].Enriched);
}

// Apple and Brother are in the registry on this computer (the tests' small
// one); 00:1b:63 is not.
std::vector<discover::Device> partlyRegistered() {
    return {{"10.77.0.11", "3c:22:fb:00:00:11", "", ""},
            {"10.77.0.12", "00:80:77:00:00:12", "", ""},
            {"10.77.0.13", "00:1b:63:00:00:13", "", ""}};
}

// A vendor cell's text and its tooltip. The tooltip names where the vendor came from.
struct VendorView {
    QString vendor;
    QString toolTip;
};

// Reads the vendor cell of each row the model shows, after any search or filter, in row order.
std::vector<VendorView> vendorColumn(const ResultsModel& model) {
    std::vector<VendorView> out;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex cell = model.index(r, ResultsModel::colVendor);
        out.push_back({cell.data().toString(), cell.data(Qt::ToolTipRole).toString()});
    }
    return out;
}

TEST_F(ScanWorkflowTest, WithoutAKeyTheRegistryOnThisComputerNamesTheVendors) {
    // The printer's category would make a community report: none leaves loopback.
    settings::Store(prefs(), keys_).SetCommunityReportingEnabled(false).value();
    ScriptedScan::Plan plan;
    plan.devices = partlyRegistered();
    plan.threads = 1;  // rows in the order above
    ScriptedScan scan(plan);
    openWith(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    const auto shown = vendorColumn(*c().tableModel);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].vendor, QStringLiteral("Apple, Inc."));
    EXPECT_EQ(shown[0].toolTip, QStringLiteral("Vendor from the IEEE registry on this computer"));
    EXPECT_EQ(shown[1].vendor, QStringLiteral("Brother industries, LTD."));
    // The unregistered prefix shows a sign-in prompt with no tooltip when there is no key.
    EXPECT_EQ(shown[2].vendor, QStringLiteral("sign in for vendor info"));
    EXPECT_TRUE(shown[2].toolTip.isEmpty());
    EXPECT_EQ(c().rows[1]->DeviceLabel, "printer (high)");
    // Two real vendors are counted; the sign-in placeholder is not.
    EXPECT_EQ(c().vendorCount->text(), QStringLiteral("2"));

    c().filterSelect->setCurrentText(QStringLiteral("Registered, non-randomized"));
    // Only the two registry rows pass this filter.
    EXPECT_EQ(c().tableModel->rowCount(), 2);
    c().filterSelect->setCurrentIndex(0);
    c().searchEntry->setText(QStringLiteral("brother"));
    // A lower-case search matches the capitalised vendor, so search ignores case.
    EXPECT_EQ(c().tableModel->rowCount(), 1);

    const auto entries = saved();
    ASSERT_EQ(entries.size(), 1u);
    // A vendor from the local registry is saved as enriched; the unmatched row is not.
    EXPECT_TRUE(entries[0].Devices[0].Enriched);
    EXPECT_EQ(entries[0].Devices[0].Organization, "Apple, Inc.");
    EXPECT_FALSE(entries[0].Devices[2].Enriched);
}

TEST_F(ScanWorkflowTest, AFailedLookupKeepsTheAnswersOfThisComputer) {
    LookupService service([](const nlohmann::json&, httplib::Response& res) {
        res.status = 503;
        res.set_content(R"({"error":"down for maintenance"})", "application/json");
    });
    signIn(service);
    ScriptedScan::Plan plan;
    plan.devices = partlyRegistered();
    plan.threads = 1;  // rows in the order above
    ScriptedScan scan(plan);
    openWith(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    // The full text carries the service's error message and the HTTP status.
    EXPECT_EQ(fullStatus(), QStringLiteral("Vendor lookup failed: apiclient: down for maintenance (HTTP 503)"));
    const auto shown = vendorColumn(*c().tableModel);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].vendor, QStringLiteral("Apple, Inc."));
    EXPECT_EQ(shown[0].toolTip, QStringLiteral("Vendor from the IEEE registry on this computer"));
    // The row with neither a registry nor a service answer keeps its looking-up placeholder.
    EXPECT_EQ(shown[2].vendor, QStringLiteral("looking up\u2026"));
    ASSERT_EQ(saved().size(), 1u);
    // The registry answer is saved even though the service failed.
    EXPECT_EQ(saved()[0].Devices[1].Organization, "Brother industries, LTD.");
}

TEST_F(ScanWorkflowTest, TheServicesAnswerWinsOverThisComputers) {
    LookupService service(reversedVendors);
    signIn(service);
    ScriptedScan::Plan plan;
    plan.devices = partlyRegistered();
    plan.threads = 1;  // rows in the order above
    ScriptedScan scan(plan);
    openWith(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    for (const VendorView& shown : vendorColumn(*c().tableModel)) {
        // The service's answer replaces the registry's. The empty tooltip shows the vendor no
        // longer comes from this computer.
        EXPECT_EQ(shown.vendor, QStringLiteral("Dell Inc."));
        EXPECT_TRUE(shown.toolTip.isEmpty());
    }
}

TEST_F(ScanWorkflowTest, StopDuringTheLookupEndsAsStoppedWithUnenrichedRows) {
    LookupService service(reversedVendors);
    // Batches wait in the handler until release, so the stop lands during the lookup.
    service.holdAnswers();
    signIn(service);
    ScriptedScan::Plan plan;
    plan.devices = devices({1, 11});
    plan.holdDiscovery = true;
    // Found just before discovery ends: its refresh comes due during the lookup.
    plan.lateDevices = devices({12});
    ScriptedScan scan(plan);
    openRecording(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return scan.holding() && status() == QStringLiteral("2 devices found so far…"); }));
    scan.release();
    // One batch has arrived and is being held.
    ASSERT_TRUE(waitUntil([&] { return service.batches() == 1; }));
    // Waits past the refresh interval, so the late device's refresh comes due during the lookup.
    QTest::qWait(300);
    c().onStopScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    // Released only after the scan has finished, so the answer arrives too late to enrich any row.
    service.release();
    const QString name = QString::fromStdString(service.url()).mid(QStringLiteral("http://").size());
    EXPECT_EQ(statuses, (QStringList{"Detecting your network…", "2 devices found so far…",
                                     "3 devices on 10.77.0.10/24 in 4.3s.", "Looking up vendors on " + name + "…",
                                     "Stopping scan…", "3 devices found before the scan was stopped."}));
    EXPECT_FALSE(c().rows[0]->Enriched);
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_TRUE(saved()[0].Stopped);
}

TEST_F(ScanWorkflowTest, ReportsDueSignalsAfterTheScanUnlessReportingIsOff) {
    LookupService service(reversedVendors);
    // Only the base URL is set, without a key: reports are still sent while reporting is on.
    settings::Store(prefs(), keys_).SetBaseURL(service.url()).value();
    ScriptedScan::Plan plan;
    plan.devices = {device(11, "Johns-iPhone"), device(12, "living-room-tv")};
    ScriptedScan scan(plan);
    openWith(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    ASSERT_TRUE(waitForBackground(5s));
    ASSERT_EQ(service.signalPosts().size(), 1u);
    // The signal carries the MAC prefix in upper case, taken from the 00:1b:63 addresses.
    EXPECT_EQ(service.signalPosts()[0].at("signals").at(0).at("oui"), "00:1B:63");

    // Already sent: nothing is due. Off: nothing is even considered.
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    auto* reporting = c().settingsPage->findChild<QCheckBox*>(QStringLiteral("communityReporting"));
    ASSERT_NE(reporting, nullptr);
    // The preference writer is busy (a long history save, say) until the end
    // of the test: the choice holds from the click all the same.
    struct HeldWriter {
        // Its destructor fulfils the promise at the end of the test, so the queued job returns and
        // the writer can drain.
        std::promise<void> release;
        ~HeldWriter() { release.set_value(); }
    } held;
    // Queues a job that blocks the preference writer until the promise is fulfilled.
    prefs()->Later({}, [until = held.release.get_future().share()] {
        until.wait();
        return std::expected<void, Error>();
    });
    reporting->click();  // off, from the settings page
    // The choice holds at once, though the writer cannot store it yet.
    EXPECT_FALSE(c().store->CommunityReportingEnabled());
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    ASSERT_TRUE(waitForBackground(5s));
    // Still one post: with reporting off, the third scan sends nothing.
    EXPECT_EQ(service.signalPosts().size(), 1u);
}

TEST_F(ScanWorkflowTest, SearchAndFilterNarrowTheTableAndFooterButNotTheCount) {
    ScriptedScan::Plan plan;
    plan.devices = {device(11, "apple-tv"), device(12, "printer"), device(13, "macbook")};
    ScriptedScan scan(plan);
    openWith(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));

    c().searchEntry->setText(QStringLiteral("APPLE"));
    // Search ignores case and narrows the table and the footer, but deviceCount still counts all
    // 3.
    EXPECT_EQ(c().tableModel->rowCount(), 1);
    EXPECT_EQ(c().tableFooterShowing->text(), QStringLiteral("Showing 1 of 3 devices"));
    EXPECT_EQ(c().deviceCount->text(), QStringLiteral("3"));
    EXPECT_EQ(c().tableModel->index(0, ResultsModel::colDevice).data().toString(), QStringLiteral("apple-tv"));

    c().searchEntry->clear();
    c().filterSelect->setCurrentText(QStringLiteral("Virtualized / VM"));
    // No scripted device is virtualized, so the filter leaves no rows.
    EXPECT_EQ(c().tableModel->rowCount(), 0);
    EXPECT_EQ(c().tableFooterShowing->text(), QStringLiteral("Showing 0 of 3 devices"));

    // The next scan starts from the whole table again.
    c().onScan();
    // The next scan resets the filter to its first entry as soon as it starts.
    EXPECT_EQ(c().filterSelect->currentIndex(), 0);
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
}

TEST_F(ScanWorkflowTest, ExportWritesTheVisibleRowsAndReportsHowMany) {
    ScriptedScan::Plan plan;
    plan.devices = {device(11, "apple-tv"), device(12, "printer")};
    ScriptedScan scan(plan);
    openWith(scan);

    c().exportDevices(0);
    // noticeTexts collects the notices shown; exporting before any scan only explains why nothing
    // was written.
    EXPECT_EQ(noticeTexts, QStringList{QStringLiteral("Run a scan first. There are no results yet.")});

    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    // The save-file choice returns this path.
    saveAs = dir_.filePath(QStringLiteral("devices.csv"));
    c().searchEntry->setText(QStringLiteral("printer"));
    c().exportDevices(0);
    ASSERT_EQ(suggestedNames.size(), 1);
    EXPECT_TRUE(suggestedNames[0].startsWith(QStringLiteral("quorvalan-scan-")));
    EXPECT_TRUE(suggestedNames[0].endsWith(QStringLiteral(".csv")));
    // Only the row matching the search is exported: 1 of 2.
    EXPECT_EQ(status(), QStringLiteral("Exported 1 of 2 devices to devices.csv."));
    EXPECT_EQ(testing::announced(window_.get()), fullStatus());
    std::ifstream file(saveAs.toStdString());
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_NE(content.str().find("printer"), std::string::npos);
    EXPECT_EQ(content.str().find("apple-tv"), std::string::npos);

    c().searchEntry->setText(QStringLiteral("nothing matches"));
    c().exportDevices(1);
    // When the search matches nothing, there is a notice and no file.
    EXPECT_EQ(noticeTexts.last(), QStringLiteral("No devices match the current search and filter."));

    // A save that cannot be written says so and leaves nothing half-written.
    c().searchEntry->clear();
    // /proc/version cannot be written, so the export reports an error.
    saveAs = QStringLiteral("/proc/version");
    c().exportDevices(1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Export failed | "))) << errors[0].toStdString();
}

// The save dialog runs an event loop of its own, in which the watch's next
// scan may start and replace the rows.
TEST_F(ScanWorkflowTest, AScanStartedWhileTheSaveDialogIsOpenLeavesTheExportWhole) {
    ScriptedScan::Plan plan;
    plan.devices = {device(11, "apple-tv"), device(12, "printer")};
    ScriptedScan scan(plan);
    openWith(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    saveAs = dir_.filePath(QStringLiteral("devices.json"));
    // Starts a new scan while the save dialog is open. The export must still write the rows that
    // were shown before the dialog.
    c().chooseSaveFile = [this](const QString&) {
        c().onScan();
        return saveAs;
    };
    c().exportDevices(1);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    std::ifstream file(saveAs.toStdString());
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_NE(content.str().find("apple-tv"), std::string::npos);
    EXPECT_NE(content.str().find("printer"), std::string::npos);
    // Waits for the scan started inside the dialog before TearDown.
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
}

// The firewall set holds MAC addresses only: the status says how many
// devices it left out, and the file holds the rest.
TEST_F(ScanWorkflowTest, AnNftablesExportSaysWhatItLeftOut) {
    ScriptedScan::Plan plan;
    // Hosts 13 and 14 have no MAC address.
    plan.devices = {device(11, "apple-tv"), device(12, "printer"), {"10.77.0.13", "", "no-arp", ""},
                    {"10.77.0.14", "", "", ""}};
    ScriptedScan scan(plan);
    openWith(scan);
    c().onScan();
    ASSERT_TRUE(waitUntil([&] { return finished(); }));
    saveAs = dir_.filePath(QStringLiteral("devices.nft"));
    c().exportDevices(2);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fullStatus().toStdString(),
              "Exported 2 of 4 devices to devices.nft. 2 devices without a MAC address were left out.");
    std::ifstream file(saveAs.toStdString());
    std::stringstream content;
    content << file.rdbuf();
    // The MAC of host 11, built by device().
    EXPECT_NE(content.str().find("00:1b:63:00:00:0b"), std::string::npos) << content.str();
    EXPECT_NE(content.str().find("# 2 of 4 rows"), std::string::npos) << content.str();
}

}  // namespace
}  // namespace qv::ui
