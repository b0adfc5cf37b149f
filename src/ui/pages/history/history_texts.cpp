/*
 * Turns saved scans into display text: time labels, a caption, a subnet line and a plain-text copy
 * of the devices. Both time labels go through localTime, which places the scan and "now" in the
 * same zone and sorts the scan's calendar date into today, yesterday or earlier. Each label then
 * picks a short prefix or a full date. The other texts read straight from history::Entry and
 * history::Device.
 */
#include "ui/pages/history/history_texts.h"

#include <QDateTime>
#include <QLocale>

#include "rows/words.h"
#include "ui/widgets/utf8_text.h"
#include "ui/widgets/network_text.h"

namespace qv::ui {
namespace {

enum class Day { today, yesterday, earlier };

struct LocalTime {
    QDateTime at;
    Day day;
};

// Flooring matters only before the epoch. Half a millisecond before it (-500000 ns) floors to -1
// ms and stays in the last second before the epoch, where truncation would give 0.
qint64 epochMilliseconds(Timestamp t) {
    // Toward the past, so that a moment before 1970 keeps its second.
    return std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Dates are compared, not elapsed time. At 00:30 a scan from 23:59 the evening before is
// yesterday, only 31 minutes earlier. A date after today also falls to `earlier` and gets the full
// date.
LocalTime localTime(Timestamp time, Timestamp now, const QTimeZone& zone) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(epochMilliseconds(time), zone);
    const QDate today = QDateTime::fromMSecsSinceEpoch(epochMilliseconds(now), zone).date();
    const QDate date = at.date();
    return {at, date == today ? Day::today : date == today.addDays(-1) ? Day::yesterday : Day::earlier};
}

// Always English names, whatever the system's locale.
QString formatted(const QDateTime& at, const QString& format) { return QLocale::c().toString(at, format); }

}  // namespace

// The `now` lambda reads the system clock on every call, so one HistoryClock serves any number of
// refreshes.
HistoryClock systemHistoryClock() {
    return {.now = [] { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); },
            .zone = QTimeZone::systemTimeZone()};
}

QString historyRelativeLabel(Timestamp time, Timestamp now, const QTimeZone& zone) {
    const LocalTime t = localTime(time, now, zone);
    // The hour and minute are formatted once and shared by both short forms; `earlier` leaves the
    // switch and formats the whole date instead.
    const QString clock = formatted(t.at, QStringLiteral("HH:mm"));
    switch (t.day) {
    case Day::today: return QStringLiteral("Today, ") + clock;
    case Day::yesterday: return QStringLiteral("Yesterday, ") + clock;
    case Day::earlier: break;
    }
    return formatted(t.at, QStringLiteral("MMM d, yyyy, HH:mm"));
}

QString historyHeadingLabel(Timestamp time, Timestamp now, const QTimeZone& zone) {
    const LocalTime t = localTime(time, now, zone);
    // Same day rule as historyRelativeLabel, with "at" in place of the comma.
    const QString clock = formatted(t.at, QStringLiteral("HH:mm"));
    switch (t.day) {
    case Day::today: return QStringLiteral("Today at ") + clock;
    case Day::yesterday: return QStringLiteral("Yesterday at ") + clock;
    case Day::earlier: break;
    }
    return formatted(t.at, QStringLiteral("MMM d, yyyy 'at' HH:mm"));
}

QString historySnapshotCaption(const history::Entry& entry) {
    return QStringLiteral("%1 · %2").arg(utf8Text(rows::pluralDevices(static_cast<long long>(entry.Devices.size()))),
                                        entry.Stopped ? QStringLiteral("Stopped early") : QStringLiteral("Completed"));
}

QString historySubnetLine(const history::Entry& entry) {
    // With no network name the line is the subnet alone, without the separator.
    if (entry.Network.empty()) return networkText(entry.Subnet);
    return networkText(entry.Network + "  |  " + entry.Subnet);
}

// Lines are joined, not terminated: there is no trailing newline, and an empty list gives an empty
// string.
std::string formatHistoryDevices(const std::vector<history::Device>& devices) {
    std::string out;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const history::Device& d = devices[i];
        if (i > 0) out += '\n';
        out += d.IP + "  " + d.MAC;
        if (!d.Hostname.empty()) out += "  " + d.Hostname;
        if (!d.Organization.empty()) {
            out += "  |  " + d.Organization;
        } else if (!d.Enriched) {
            out += "  |  (not enriched)";
        }
        if (!d.DeviceLabel.empty()) out += "  [" + d.DeviceLabel + "]";
        if (!d.Notes.empty()) out += "  |  " + d.Notes;
    }
    return out;
}

}  // namespace qv::ui
