#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop_notifications.h"
#include "presence/network_identity.h"
#include "presence/tracker.h"

namespace qv::ui {

// One scan of the window as it ended, as the watch reads it.
struct WatchPass {
    bool advanced = false;
    // Swept every address: not stopped and not cut by its time limit.
    bool complete = true;
    presence::NetworkIdentity network;
    std::vector<presence::Sighting> seen;
};

// What the watch needs of the window.
struct WatchHost {
    std::function<bool()> scanning;
    // A modal dialog runs its own event loop: a scan started inside it would
    // replace the rows the dialog may still be working with.
    std::function<bool()> modalOpen;
    // Reads the MACs (macKey form) that saved scans of this network have
    // seen, off the interface thread for a long history, and hands them to
    // `done` on the interface thread.
    std::function<void(const presence::NetworkIdentity& network, std::function<void(std::set<std::string>)> done)>
        knownDevices;
    // Whether the person gave this MAC (macKey form) a name.
    std::function<bool(const std::string& mac)> named;
    // A normal scan, as the Scan button starts it.
    std::function<void()> startScan;
    // Brings the window up at the row of the device with this MAC (macKey form).
    std::function<void(const std::string& mac)> showDevice;
    // A note for the status line.
    std::function<void(const QString& note)> statusNote;
};

using NotifierFactory = std::function<std::unique_ptr<platform::DesktopNotifier>(platform::NotificationActivated)>;

// The choices of interval a person is offered, shortest first, and the default.
struct WatchInterval {
    std::chrono::seconds length;
    const char* label;
};
inline constexpr WatchInterval kWatchIntervals[] = {
    {std::chrono::minutes(1), "Every minute"},     {std::chrono::minutes(5), "Every 5 minutes"},
    {std::chrono::minutes(15), "Every 15 minutes"}, {std::chrono::minutes(30), "Every 30 minutes"},
    {std::chrono::hours(1), "Every hour"},
};
inline constexpr std::chrono::seconds kDefaultWatchInterval = std::chrono::minutes(5);

// Rescans the network every interval while it is on, with the window's
// normal scan, and follows who comes and goes with the tracker that
// quorvalan-scan --watch uses: each device new to the network (that no saved
// scan of it has seen and that has no name) raises a desktop notification,
// and clicking it brings the window up at that device's row.
//
// Every normal scan that ends while the watch is on counts as a pass (the
// person's own too: it is the same scan). The next pass is an interval after
// the start of the watch's own last scan, or after the end of the person's. A
// tick that falls while a scan runs waits for it; an advanced scan or a
// failed one does not count, and the waiting scan runs after it. A scan of
// another network starts a new baseline. Lives on the interface thread.
class NetworkWatch final : public QObject {
    Q_OBJECT

public:
    NetworkWatch(WatchHost host, NotifierFactory notifiers, QObject* parent = nullptr);
    ~NetworkWatch() override;

    bool isOn() const { return on_; }
    // The running scan is one the watch started.
    bool ownsRunningScan() const { return ownScan_; }
    // Turning it on scans at once (or after the scan that runs): that pass
    // sets the baseline.
    void setOn(bool on);
    // The chosen interval; QUORVALAN_SCANNER_WATCH_SECONDS, for tests, replaces it.
    void setInterval(std::chrono::seconds interval);
    std::chrono::seconds interval() const;
    // Every scan's end; `pass` is empty for a scan that failed.
    void scanEnded(const std::optional<WatchPass>& pass);

    // "Off", "On · next scan at 14:05", "On · scanning now", "On · waiting for the running scan",
    // "On · waiting for the open dialog".
    QString stateText() const;
    const presence::Tracker& tracker() const { return tracker_; }
    // The tracker while the watch is on and follows `network`, else nullptr.
    const presence::Tracker* trackerOf(const presence::NetworkIdentity& network) const;

signals:
    void stateChanged();

private:
    void tick();
    void startOwnScan();
    // The next tick an interval after `from` (at once when that has passed),
    // or after now.
    void schedule(std::optional<std::chrono::steady_clock::time_point> from = std::nullopt);
    void record(const WatchPass& pass);
    // Reads what the saved scans know of `network`, then tells the news held meanwhile.
    void readKnown(const presence::NetworkIdentity& network);
    // Notifies `change` unless the saved scans or a name know its device.
    void tellIfNew(const presence::Change& change);
    void notifyNew(const presence::Change& change);
    void activated(std::uint32_t id);

    WatchHost host_;
    NotifierFactory notifiers_;
    std::unique_ptr<platform::DesktopNotifier> notifier_;
    QTimer timer_;
    std::chrono::seconds interval_ = kDefaultWatchInterval;
    bool on_ = false;
    bool waiting_ = false;  // a tick fell while a scan ran
    bool heldByDialog_ = false;  // a tick fell while a modal dialog was open
    bool ownScan_ = false;  // the running scan is the watch's
    std::chrono::steady_clock::time_point passStarted_;  // of the watch's own scan
    QDateTime next_;
    std::optional<presence::NetworkIdentity> network_;
    presence::Tracker tracker_;
    // What the saved scans knew of the network when the baseline was set: a
    // device among them that was away then is back, not new.
    std::set<std::string> known_;
    bool knownRead_ = true;
    std::uint64_t knownAsked_ = 0;  // only the answer for the latest network counts
    // New devices found before the saved scans were read.
    std::vector<presence::Change> held_;
    // The MAC behind each notification shown, so that a click finds its row.
    std::map<std::uint32_t, std::string> shown_;
    bool toldUnavailable_ = false;
};

}  // namespace qv::ui
