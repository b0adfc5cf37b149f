// The overview after a scan is compared with the earlier scans of its
// network, and the names a person gives devices.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "history/history.h"
#include "rows/filter.h"
#include "ui/delegates/table_roles.h"
#include "ui/dialogs/device_details_dialog.h"
#include "ui/pages/history/history_devices_model.h"
#include "ui/pages/history/history_page.h"
#include "ui/pages/overview/missing_devices.h"
#include "ui/pages/overview/overview_page.h"
#include "ui/pages/overview/results_model.h"
#include "ui/pages/overview/scan_status_line.h"
#include "ui/widgets/themed_text.h"
#include "ui/window/window_fixture.h"

namespace qv::ui {
namespace {

using namespace std::chrono;
using testing::ScriptedScan;
using testing::waitUntil;

discover::Device lab(int host, std::string mac, std::string name = {}) {
    return {fmt::format("10.77.0.{}", host), std::move(mac), std::move(name), ""};
}

history::Device saved(const discover::Device& d) {
    history::Device out;
    out.IP = d.IP;
    out.MAC = d.MAC;
    out.Hostname = d.Hostname;
    return out;
}

const discover::Device kGateway = lab(1, "00:1b:63:00:00:01", "gateway.lab");
const discover::Device kLaptop = lab(20, "f0:18:98:00:00:14", "laptop");
const discover::Device kPrinter = lab(25, "00:80:77:00:00:19", "printer-hall");
const discover::Device kCamera = lab(31, "3c:5a:b4:00:00:1f");
const discover::Device kPhone = lab(32, "da:a1:19:6b:02:7c");  // locally administered: a private address

class PresenceTest : public testing::WindowTest {
protected:
    void TearDown() override { endBackgroundWork(); }

    // A window whose scans find `found`, on the scripted scan's network.
    void openScanning(std::vector<discover::Device> found) {
        ScriptedScan::Plan plan;
        plan.devices = std::move(found);
        plan.threads = 1;
        plan.total = static_cast<int>(plan.devices.size());
        scan_ = std::make_unique<ScriptedScan>(plan);
        window_.reset();
        WindowDeps deps;
        deps.scanSource = scan_->source();
        deps.historyClock = HistoryClock{[] { return time_point_cast<nanoseconds>(system_clock::now()); },
                                         QTimeZone::utc()};
        open(std::move(deps));
    }

    // An earlier scan of the scripted network (or of `subnet`), saved `ago`.
    void saveEarlier(std::vector<discover::Device> found, hours ago, std::string subnet = {}) {
        history::Entry entry;
        entry.Time = time_point_cast<nanoseconds>(system_clock::now()) - ago;
        earlierTime_ = entry.Time;
        entry.Subnet = subnet.empty() ? ScriptedScan::subnet().cidrText() : subnet;
        entry.Network = "Lab Wi-Fi";
        for (const auto& d : found) entry.Devices.push_back(saved(d));
        ASSERT_TRUE(c().history->Add(entry));
    }

    // Scans, and waits until the comparison has reached the status.
    void scanAndCompare() {
        c().onScan();
        ASSERT_TRUE(waitUntil([&] {
            const QString s = c().statusLine->text();
            return !c().scanning && (s.contains(QStringLiteral(" since ")) || s.contains(QStringLiteral("First scan")));
        })) << c().statusLine->text().toStdString();
    }

    QString since() const { return historyRelativeLabel(earlierTime_, time_point_cast<nanoseconds>(system_clock::now()), QTimeZone::utc()); }

    // The device and signals texts of the visible rows, as a screen reader hears them.
    std::vector<std::pair<QString, QString>> table() {
        std::vector<std::pair<QString, QString>> out;
        const auto& m = *c().tableModel;
        for (int r = 0; r < m.rowCount(); ++r) {
            out.emplace_back(m.index(r, ResultsModel::colDevice).data(Qt::AccessibleTextRole).toString(),
                             m.index(r, ResultsModel::colSignals).data(Qt::AccessibleTextRole).toString());
        }
        return out;
    }

    DeviceDetailsDialog* openDetails(int visibleRow) {
        c().showOverviewDeviceDetails(visibleRow);
        return window_->findChild<DeviceDetailsDialog*>();
    }

    std::unique_ptr<ScriptedScan> scan_;
    Timestamp earlierTime_;
};

using Rows = std::vector<std::pair<QString, QString>>;

TEST_F(PresenceTest, TheFirstScanOfANetworkSetsItsBaselineAndMarksNothing) {
    openScanning({kGateway, kLaptop});
    // A scan of another subnet is another network.
    saveEarlier({kLaptop}, hours(1), "192.168.5.10/24");
    scanAndCompare();
    EXPECT_TRUE(c().statusLine->text().endsWith(QStringLiteral(" First scan of this network.")))
        << c().statusLine->text().toStdString();
    EXPECT_EQ(table(), (Rows{{"gateway.lab", "Not enriched"}, {"laptop", "Not enriched"}}));
    EXPECT_FALSE(c().overviewPage->missingList()->isVisibleTo(c().overviewPage));
}

TEST_F(PresenceTest, ASecondScanShowsWhatIsNewAndWhatIsMissing) {
    openScanning({kGateway, kLaptop, kCamera, kPhone});
    saveEarlier({kGateway, kLaptop, kPrinter}, hours(1));
    scanAndCompare();

    EXPECT_TRUE(c().statusLine->text().endsWith(QStringLiteral(" 1 new since %1 \u00B7 1 missing.").arg(since())))
        << c().statusLine->text().toStdString();
    // On screen the comparison has a line of its own, so neither is cut short.
    EXPECT_EQ(c().statusLine->shownText() + QLatin1Char(' ') + c().statusLine->shownNote(), c().statusLine->text());
    EXPECT_EQ(c().statusLine->shownNote(), QStringLiteral("1 new since %1 \u00B7 1 missing.").arg(since()));
    // Not signed in: each row's signal is "Not enriched"; the new ones lead with
    // their own pill, and the private address reads as no stranger.
    EXPECT_EQ(table(), (Rows{{"gateway.lab", "Not enriched"},
                             {"laptop", "Not enriched"},
                             {"10.77.0.31", "New, Not enriched"},
                             {"10.77.0.32", "New private address, Randomized \u00B7 possible"}}));

    c().filterSelect->setCurrentText(QStringLiteral("New devices"));
    EXPECT_EQ(table(), (Rows{{"10.77.0.31", "New, Not enriched"}, {"10.77.0.32", "New private address, Randomized \u00B7 possible"}}));
    EXPECT_EQ(c().tableFooterShowing->text(), QStringLiteral("Showing 2 of 4 devices"));

    const MissingDevicesList* missing = c().overviewPage->missingList();
    EXPECT_TRUE(missing->isVisibleTo(c().overviewPage));
    EXPECT_EQ(missing->heading()->text(), QStringLiteral("Missing since the last scan (1)"));
    ASSERT_EQ(missing->lines().size(), 1u);
    EXPECT_EQ(missing->lines()[0]->text(),
              QStringLiteral("printer-hall  \u00B7  10.77.0.25  \u00B7  00:80:77:00:00:19  \u2014  Not seen since %1").arg(since()));

    // The next scan starts clean: nothing of this comparison is left over.
    c().onScan();
    EXPECT_FALSE(missing->isVisibleTo(c().overviewPage));
    EXPECT_TRUE(c().statusLine->shownNote().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !c().scanning; }));
}

TEST_F(PresenceTest, ANameFollowsTheDeviceAcrossRestartsIntoTheHistoryAndTheExport) {
    openScanning({kGateway, kCamera});
    scanAndCompare();
    DeviceDetailsDialog* dialog = openDetails(1);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->nameField(), nullptr);
    dialog->nameField()->setText(QStringLiteral("  Porch camera "));
    dialog->noteField()->setText(QStringLiteral("the landlord's"));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    dialog->saveNameButton()->setFocus();
    QTest::keyClick(dialog->saveNameButton(), Qt::Key_Space);
    // The file is written off the interface thread; the dialog says so only
    // once it has the name.
    EXPECT_TRUE(dialog->nameMessage()->text().isEmpty());
    EXPECT_FALSE(dialog->saveNameButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !dialog->nameMessage()->text().isEmpty(); }));
    EXPECT_EQ(dialog->nameMessage()->text(), QStringLiteral("Name saved."));
    EXPECT_TRUE(dialog->saveNameButton()->hasFocus()) << "a keyboard user stays on the button";
    QFile names(dir_.filePath(QStringLiteral("device-names.json")));
    ASSERT_TRUE(names.open(QIODevice::ReadOnly));
    EXPECT_TRUE(names.readAll().contains("Porch camera"));
    EXPECT_TRUE(dialog->saveNameButton()->isEnabled());
    EXPECT_EQ(dialog->headline()->text(), QStringLiteral("Porch camera"));
    dialog->reject();
    EXPECT_EQ(table(), (Rows{{"gateway.lab", "Not enriched"}, {"Porch camera", "Not enriched"}}));

    // A new window over the same preferences: the name was kept beside them.
    ASSERT_TRUE(waitForBackground(seconds(5)));
    openScanning({kGateway, lab(77, "3C-5A-B4-00-00-1F")});  // the same MAC at a new address, written otherwise
    scanAndCompare();
    EXPECT_EQ(table(), (Rows{{"gateway.lab", "Not enriched"}, {"Porch camera", "Not enriched"}}));
    c().searchEntry->setText(QStringLiteral("landlord"));
    EXPECT_EQ(table(), (Rows{{"Porch camera", "Not enriched"}}));

    saveAs = dir_.filePath(QStringLiteral("devices.json"));
    c().exportDevices(1);
    std::ifstream file(saveAs.toStdString());
    const auto exported = nlohmann::json::parse(file);
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].value("name", ""), "Porch camera");
    EXPECT_EQ(exported[0].value("ip", ""), "10.77.0.77");

    // The history page heads the saved device with its name too.
    c().showHistoryPage();
    auto* history = static_cast<HistoryPage*>(c().historyPage);
    ASSERT_TRUE(waitUntil([&] { return history->model()->rowCount() == 2; }));
    EXPECT_EQ(history->model()->index(1, HistoryDevicesModel::historyColDevice).data(Qt::DisplayRole).toString(),
              QStringLiteral("Porch camera"));

    // Forgetting the name gives the row its own headline back, here and there.
    c().showOverviewPage();
    c().searchEntry->clear();
    dialog = openDetails(1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->headline()->text(), QStringLiteral("Porch camera"));
    EXPECT_EQ(dialog->noteField()->text(), QStringLiteral("the landlord's"));
    dialog->nameField()->clear();
    dialog->noteField()->clear();
    dialog->saveNameButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->headline()->text() == QStringLiteral("10.77.0.77"); }));
    dialog->reject();
    EXPECT_EQ(table(), (Rows{{"gateway.lab", "Not enriched"}, {"10.77.0.77", "Not enriched"}}));
    EXPECT_EQ(history->model()->index(1, HistoryDevicesModel::historyColDevice).data(Qt::DisplayRole).toString(),
              QStringLiteral("10.77.0.77"));
}

TEST_F(PresenceTest, ANameThatCannotBeSavedStaysInTheDialogWithTheReason) {
    openScanning({kGateway, kCamera});
    scanAndCompare();
    // Since the names were read, something that is not a file took their place.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("device-names.json/occupied")));
    DeviceDetailsDialog* dialog = openDetails(1);
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText(QStringLiteral("Porch camera"));
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);  // saves; does not close
    ASSERT_TRUE(waitUntil([&] { return !dialog->nameMessage()->text().isEmpty(); }));
    EXPECT_TRUE(dialog->nameMessage()->text().startsWith(QStringLiteral("The name was not saved: names: ")))
        << dialog->nameMessage()->text().toStdString();
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Porch camera"));
    EXPECT_EQ(dialog->result(), 0);
    dialog->reject();
    EXPECT_EQ(table(), (Rows{{"gateway.lab", "Not enriched"}, {"10.77.0.31", "Not enriched"}}));
}

TEST_F(PresenceTest, ADeviceWithoutAMacCannotBeNamed) {
    openScanning({kGateway, lab(40, "")});
    scanAndCompare();
    DeviceDetailsDialog* dialog = openDetails(1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameField(), nullptr);
    dialog->reject();
}

}  // namespace
}  // namespace qv::ui
