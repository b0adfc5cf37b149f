// The watch on its own: when it scans, what it makes of each pass, and what
// it tells the desktop, over a fake window and a fake notification service.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <functional>
#include <memory>
#include <set>

#include "ui/scan/network_watch.h"
#include "ui/window/window_fixture.h"

namespace qv::ui {
namespace {

using testing::waitUntil;

// Records what the watch shows; answers with ids, or fails as a bus without
// the service does.
struct FakeNotifications {
    std::vector<platform::DesktopNotification> shown;
    bool unavailable = false;
    std::uint32_t nextId = 41;
    platform::NotificationActivated click;

    NotifierFactory factory() {
        return [this](platform::NotificationActivated activated) -> std::unique_ptr<platform::DesktopNotifier> {
            click = std::move(activated);
            return std::make_unique<Notifier>(*this);
        };
    }

    struct Notifier final : platform::DesktopNotifier {
        explicit Notifier(FakeNotifications& n) : n_(n) {}
        void notify(const platform::DesktopNotification& notification, Shown done) override {
            n_.shown.push_back(notification);
            if (n_.unavailable) {
                return done(std::unexpected(Error::wrap("notifications", Error("no service on the bus"))));
            }
            done(n_.nextId++);
        }
        FakeNotifications& n_;
    };
};

presence::Sighting seen(int host, std::string mac, std::string vendor = {}) {
    return {"10.77.0." + std::to_string(host), std::move(mac), std::move(vendor)};
}

const presence::Sighting kGateway = seen(1, "00:1b:63:00:00:01", "Apple, Inc.");
const presence::Sighting kLaptop = seen(20, "f0:18:98:00:00:14", "Apple, Inc.");
const presence::Sighting kCamera = seen(31, "3c:5a:b4:00:00:1f", "Google, Inc.");
const presence::Sighting kPhone = seen(32, "da:a1:19:6b:02:7c");  // a private address

WatchPass pass(std::vector<presence::Sighting> found, bool complete = true, std::string subnet = "10.77.0.0/24") {
    WatchPass p;
    p.complete = complete;
    p.network.Subnet = std::move(subnet);
    p.seen = std::move(found);
    return p;
}

class NetworkWatchTest : public ::testing::Test {
protected:
    NetworkWatchTest()
        : watch_({.scanning = [this] { return scanning; },
                  .modalOpen = [this] { return modalOpen; },
                  .knownDevices =
                      [this](const presence::NetworkIdentity&, std::function<void(std::set<std::string>)> done) {
                          if (holdKnown) knownAnswer = std::move(done);
                          else done(known);
                      },
                  .named = [this](const std::string& mac) { return named.contains(mac); },
                  .startScan = [this] { ++scansStarted; },
                  .showDevice = [this](const std::string& mac) { devicesShown.push_back(mac); },
                  .statusNote = [this](const QString& note) { notes.push_back(note); }},
                 notifications.factory()) {}

    void TearDown() override { qunsetenv("QUORVALAN_SCANNER_WATCH_SECONDS"); }

    // A pass, with the notifier's answers delivered.
    void ended(const std::optional<WatchPass>& p) {
        watch_.scanEnded(p);
        QCoreApplication::processEvents();
    }

    FakeNotifications notifications;
    bool scanning = false;
    bool modalOpen = false;
    std::set<std::string> known;
    // The saved scans are read in the background: held, the answer waits here.
    bool holdKnown = false;
    std::function<void(std::set<std::string>)> knownAnswer;
    std::set<std::string> named;
    int scansStarted = 0;
    std::vector<std::string> devicesShown;
    QStringList notes;
    NetworkWatch watch_;
};

TEST_F(NetworkWatchTest, TurningItOnScansAtOnceAndEachNewDeviceIsNotifiedOnce) {
    EXPECT_EQ(watch_.stateText(), QStringLiteral("Off"));
    watch_.setOn(true);
    EXPECT_EQ(scansStarted, 1);
    EXPECT_EQ(watch_.stateText(), QStringLiteral("On \u00B7 scanning now"));

    ended(pass({kGateway, kLaptop}));  // the baseline: nothing is news
    EXPECT_TRUE(notifications.shown.empty());
    EXPECT_TRUE(watch_.stateText().startsWith(QStringLiteral("On \u00B7 next scan at "))) << watch_.stateText().toStdString();

    // The person's own normal scan counts as a pass too.
    ended(pass({kGateway, kLaptop, kCamera, kPhone}));
    ended(pass({kGateway, kLaptop, kCamera, kPhone}));
    ASSERT_EQ(notifications.shown.size(), 2u);
    EXPECT_EQ(notifications.shown[0].summary, "New device on your network");
    EXPECT_EQ(notifications.shown[0].body, "Google, Inc. at 10.77.0.31");
    EXPECT_FALSE(notifications.shown[0].low);
    EXPECT_EQ(notifications.shown[0].desktopEntry, "com.quorvalan.scanner");
    EXPECT_EQ(notifications.shown[1].summary, "New private address");
    EXPECT_EQ(notifications.shown[1].body, "A device at 10.77.0.32 joined with a new private address.");
    EXPECT_TRUE(notifications.shown[1].low);
    EXPECT_EQ(scansStarted, 1);

    // Clicking a notification brings up that device's row.
    ASSERT_TRUE(notifications.click);
    notifications.click(41);
    notifications.click(7);  // not one of ours
    QCoreApplication::processEvents();
    EXPECT_EQ(devicesShown, std::vector<std::string>{"3c:5a:b4:00:00:1f"});
}

TEST_F(NetworkWatchTest, ATickWaitsForTheRunningScanAndOnlyNormalScansCount) {
    scanning = true;
    watch_.setOn(true);
    EXPECT_EQ(scansStarted, 0);
    EXPECT_EQ(watch_.stateText(), QStringLiteral("On \u00B7 waiting for the running scan"));

    // An advanced scan finds what a normal one may not: it is no pass, and the
    // waiting scan runs after it.
    scanning = false;
    WatchPass advanced = pass({kGateway, kLaptop});
    advanced.advanced = true;
    ended(advanced);
    EXPECT_EQ(scansStarted, 1);
    EXPECT_FALSE(watch_.tracker().baselineSet());

    // The watch's own scan failed: it tries again an interval later, not at once.
    ended(std::nullopt);
    EXPECT_EQ(scansStarted, 1);
    EXPECT_TRUE(watch_.stateText().startsWith(QStringLiteral("On \u00B7 next scan at ")));

    watch_.setOn(false);
    ended(pass({kGateway}));
    EXPECT_FALSE(watch_.tracker().baselineSet());
    EXPECT_EQ(watch_.stateText(), QStringLiteral("Off"));
}

// A dialog's own event loop (the save dialog's) must not see the rows replaced.
TEST_F(NetworkWatchTest, ATickWaitsWhileAModalDialogIsOpen) {
    modalOpen = true;
    watch_.setOn(true);
    EXPECT_EQ(scansStarted, 0);
    EXPECT_EQ(watch_.stateText(), QStringLiteral("On \u00B7 waiting for the open dialog"));
    QThread::msleep(1200);
    QCoreApplication::processEvents();
    EXPECT_EQ(scansStarted, 0);
    modalOpen = false;
    EXPECT_TRUE(waitUntil([&] { return scansStarted == 1; }));
    EXPECT_EQ(watch_.stateText(), QStringLiteral("On \u00B7 scanning now"));
}

// The tracker starts with the watch; the saved scans and the names know more.
TEST_F(NetworkWatchTest, ADeviceThatSavedScansOrANameKnowIsNotNew) {
    known = {kCamera.MAC};
    named = {kPhone.MAC};
    watch_.setOn(true);
    ended(pass({kGateway}));
    known.clear();  // read when the baseline is set, not again
    ended(pass({kGateway, kCamera, kPhone}));
    EXPECT_TRUE(notifications.shown.empty());
    ended(pass({kGateway, kCamera, kPhone, kLaptop}));
    ASSERT_EQ(notifications.shown.size(), 1u);
    EXPECT_EQ(notifications.shown[0].body, "Apple, Inc. at 10.77.0.20");
}

// The saved scans of a long history take a while to read: what is new waits
// for them, and only the latest network's answer counts.
TEST_F(NetworkWatchTest, NewDevicesWaitForTheSavedScansToBeRead) {
    holdKnown = true;
    watch_.setOn(true);
    ended(pass({kGateway}, true, "192.168.5.0/24"));
    auto otherNetwork = std::move(knownAnswer);
    ended(pass({kGateway}));
    ended(pass({kGateway, kCamera, kLaptop}));
    EXPECT_TRUE(notifications.shown.empty());
    ASSERT_TRUE(otherNetwork && knownAnswer);
    otherNetwork({kLaptop.MAC});
    EXPECT_TRUE(notifications.shown.empty());
    knownAnswer({kCamera.MAC});
    QCoreApplication::processEvents();
    ASSERT_EQ(notifications.shown.size(), 1u);
    EXPECT_EQ(notifications.shown[0].body, "Apple, Inc. at 10.77.0.20");
    // Read once: later news is told at once.
    ended(pass({kGateway, kCamera, kLaptop, kPhone}));
    EXPECT_EQ(notifications.shown.size(), 2u);
}

TEST_F(NetworkWatchTest, ADeviceIsGoneOnlyAfterThreeCompleteMissedPasses) {
    watch_.setOn(true);
    ended(pass({kGateway, kLaptop}));
    ended(pass({kGateway}));
    ended(pass({kGateway}, /*complete=*/false));  // stopped or cut short: no miss
    ended(pass({kGateway}));
    const auto& laptop = watch_.tracker().devices().at(kLaptop.MAC);
    EXPECT_FALSE(laptop.Gone);
    ended(pass({kGateway}));
    EXPECT_TRUE(watch_.tracker().devices().at(kLaptop.MAC).Gone);
    // Back again is no new device.
    ended(pass({kGateway, kLaptop}));
    EXPECT_TRUE(notifications.shown.empty());
}

TEST_F(NetworkWatchTest, AnotherNetworkStartsANewBaseline) {
    watch_.setOn(true);
    ended(pass({kGateway, kLaptop}));
    ended(pass({seen(1, "00:1b:63:99:00:01"), seen(7, "00:1b:63:99:00:07")}, true, "192.168.5.0/24"));
    EXPECT_TRUE(notifications.shown.empty());
    EXPECT_EQ(watch_.tracker().devices().size(), 2u);
}

TEST_F(NetworkWatchTest, NoNotificationServiceIsToldOnce) {
    notifications.unavailable = true;
    watch_.setOn(true);
    ended(pass({kGateway}));
    ended(pass({kGateway, kLaptop}));
    ended(pass({kGateway, kLaptop, kCamera}));
    EXPECT_EQ(notifications.shown.size(), 2u);
    EXPECT_EQ(notes, QStringList{QStringLiteral("Desktop notifications are not available: no service on the bus")});
}

TEST_F(NetworkWatchTest, TheNextPassComesAroundByItself) {
    qputenv("QUORVALAN_SCANNER_WATCH_SECONDS", "1");
    watch_.setOn(true);
    ended(pass({kGateway}));
    EXPECT_TRUE(watch_.stateText().startsWith(QStringLiteral("On \u00B7 next scan at ")));
    // With an interval under a minute the time shows its seconds.
    EXPECT_EQ(watch_.stateText().size(), QStringLiteral("On \u00B7 next scan at 14:05:00").size());
    EXPECT_TRUE(waitUntil([&] { return scansStarted == 2; }));
    EXPECT_EQ(watch_.stateText(), QStringLiteral("On \u00B7 scanning now"));
}

// A device that joins is told within one interval: the interval runs from
// the pass's start, not from its end.
TEST_F(NetworkWatchTest, TheIntervalRunsFromTheStartOfThePass) {
    qputenv("QUORVALAN_SCANNER_WATCH_SECONDS", "4");
    watch_.setOn(true);
    QThread::msleep(3000);  // a slow scan
    ended(pass({kGateway}));
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return scansStarted == 2; }));
    // An interval from the end would be 4 s.
    EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::milliseconds(3000));
}

}  // namespace
}  // namespace qv::ui
