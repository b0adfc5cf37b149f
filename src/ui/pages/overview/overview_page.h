#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "rows/row.h"
#include "ui/pages/history/history_texts.h"
#include "ui/scan/network_watch.h"

namespace qv::presence {
struct Comparison;
struct NetworkIdentity;
}

namespace qv::ui {

class Controller;
class DeviceNames;
class MissingDevicesList;
struct MissingDevice;
class WatchPanel;

// The overview page: header, control bar, metrics and status, the devices
// workspace with its table, empty and error states, the devices missing
// since the last scan, and the footer. Fills the controller's overview
// fields; starts in the empty state. Owns what a scan's comparison with the
// earlier scans shows, names rows by the names the user gave, and owns the
// watch that rescans on a schedule.
class OverviewPage final : public QWidget {
public:
    // `clock` words "since" times as the history page does; `notifiers`
    // opens the watch's desktop notifications.
    OverviewPage(Controller& c, std::shared_ptr<DeviceNames> names, HistoryClock clock, NotifierFactory notifiers);

    // A scan begins, before its rows are cleared: the earlier comparison no
    // longer describes them. With `keepSelection` the selected device is
    // selected again once the scan finds it (see reselect). Returns the new
    // scan's number, for showComparison.
    int beginScan(bool keepSelection = false);
    // Selects the device kept by beginScan while no other row is current.
    void reselect();
    // The number of the scan the rows belong to.
    int currentScan() const { return scan_; }
    // The scan ended with `status`: later notes about it may add to that
    // status, but not to one that has replaced it since.
    void scanEnded(const QString& status) { endStatus_ = status; }
    const QString& endStatus() const { return endStatus_; }
    // Gives a row the name and note the user gave its MAC.
    void nameRow(rows::Row& row) const;
    // Marks the rows of scan `scan` of `network` new or known and lists the
    // missing devices: while the watch follows that network, only those it
    // counts as gone. Returns the status note ("First scan of this network.",
    // "2 new since Today, 14:05 · 1 missing."); empty when another scan has
    // begun since, which it then leaves alone.
    QString showComparison(int scan, const presence::Comparison& comparison, const presence::NetworkIdentity& network);

    DeviceNames& names() const { return *names_; }
    const MissingDevicesList* missingList() const { return missing_; }
    NetworkWatch& watch() const { return *watch_; }
    WatchPanel* watchPanel() const { return watchPanel_; }

    // Brings the window up with the overview at the row of the device with
    // this MAC (macKey form), clearing a search or filter that hides it.
    void showDevice(const std::string& mac);

private:
    std::vector<MissingDevice> missingDevices(const presence::Comparison& comparison,
                                              const presence::NetworkIdentity& network) const;
    // Selects the visible row of the device with this MAC (macKey form);
    // false when no visible row has it.
    bool selectDevice(const std::string& mac);
    // Adds `note` to the status a scan ended with, or shows it alone.
    void addStatusNote(const QString& note);

    Controller& c_;
    std::shared_ptr<DeviceNames> names_;
    HistoryClock clock_;
    MissingDevicesList* missing_ = nullptr;
    NetworkWatch* watch_ = nullptr;
    WatchPanel* watchPanel_ = nullptr;
    int scan_ = 0;
    std::string reselect_;  // macKey form
    QString endStatus_;
};

}  // namespace qv::ui
