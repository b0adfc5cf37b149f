#pragma once

#include <QString>
#include <QTimeZone>

#include <functional>
#include <string>
#include <vector>

#include "base/rfc3339.h"
#include "history/history.h"

namespace qv::ui {

// What the time texts are read against: the time now, and the zone whose
// calendar decides what "today" is.
struct HistoryClock {
    std::function<Timestamp()> now;
    QTimeZone zone;
};

// The computer's clock and time zone.
HistoryClock systemHistoryClock();

// When a scan was saved, for the snapshot list: "Today, 09:07",
// "Yesterday, 23:59" or "Mar 5, 2025, 09:07". Calendar dates are compared in
// `zone`, so "Yesterday" means the day before today's date there, not the
// last 24 hours.
QString historyRelativeLabel(Timestamp time, Timestamp now, const QTimeZone& zone);
// The same for the heading: "Today at 09:07", "Mar 5, 2025 at 09:07".
QString historyHeadingLabel(Timestamp time, Timestamp now, const QTimeZone& zone);

// "3 devices · Completed", "0 devices · Stopped early".
QString historySnapshotCaption(const history::Entry& entry);
// "Home Wi-Fi  |  192.168.1.23/24", or the subnet alone without a network name.
QString historySubnetLine(const history::Entry& entry);

// The plain-text copy of saved devices, one line each, joined by "\n":
// "IP  MAC[  host][  |  organisation or  |  (not enriched)][  [label]][  |  notes]".
std::string formatHistoryDevices(const std::vector<history::Device>& devices);

}  // namespace qv::ui
