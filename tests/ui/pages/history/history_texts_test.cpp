/*
 * Tests the pure text helpers behind the history page. These are the list and heading time labels,
 * decided by comparing calendar dates in a given zone, the clipboard line for each saved device,
 * and the snapshot caption and subnet line. Each time case builds both the saved and the current
 * moment as wall-clock times in the case's zone, so expectations read as that zone's clock would
 * show them.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <iostream>

#include "ui/pages/history/history_texts.h"
#include "ui/pages/history/saved_device.h"

namespace qv::ui {
namespace {

using testing::savedDevice;

// The wall-clock time `local` ("2026-03-05T23:59:30") in `zone`.
Timestamp at(const QTimeZone& zone, const char* local) {
    // Parses the local text without a zone, then reattaches the wanted zone to the same date and
    // time before converting to epoch milliseconds.
    QDateTime t = QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate);
    t = QDateTime(t.date(), t.time(), zone);
    return Timestamp(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

struct TimeCase {
    // A fixed offset has no daylight-saving changes, which keeps those cases independent of zone
    // data.
    const char* zone;  // IANA name or "" for UTC+01:00
    const char* saved;
    const char* now;
    const char* list;
    const char* heading;
};

TEST(HistoryTimeTexts, ComparesCalendarDatesInTheLocalZone) {
    // Same local date means "Today", the previous date means "Yesterday", and anything older gets
    // month, day and year. The two daylight-saving cases show that the label depends on dates, not
    // on 24-hour spans.
    const TimeCase cases[] = {
        {"", "2026-03-06T07:59:00", "2026-03-06T08:00:00", "Today, 07:59", "Today at 07:59"},
        {"", "2026-03-06T00:00:00", "2026-03-06T23:59:59", "Today, 00:00", "Today at 00:00"},
        // Saved just before midnight, read just after it.
        {"", "2026-03-05T23:59:30", "2026-03-06T00:00:10", "Yesterday, 23:59", "Yesterday at 23:59"},
        {"", "2026-03-05T00:00:00", "2026-03-06T23:59:00", "Yesterday, 00:00", "Yesterday at 00:00"},
        {"", "2026-03-04T23:59:00", "2026-03-06T00:01:00", "Mar 4, 2026, 23:59", "Mar 4, 2026 at 23:59"},
        {"", "2025-03-05T09:07:00", "2026-03-06T10:00:00", "Mar 5, 2025, 09:07", "Mar 5, 2025 at 09:07"},
        // Across the turn of the year.
        {"", "2026-12-31T23:45:00", "2027-01-01T00:30:00", "Yesterday, 23:45", "Yesterday at 23:45"},
        {"", "2026-12-30T21:05:00", "2027-01-01T00:30:00", "Dec 30, 2026, 21:05", "Dec 30, 2026 at 21:05"},
        // A 25-hour day: 24 hours before now is still today, but yesterday's
        // date is yesterday.
        {"Europe/Berlin", "2026-10-24T23:00:00", "2026-10-25T23:30:00", "Yesterday, 23:00", "Yesterday at 23:00"},
        // A 23-hour day.
        {"Europe/Berlin", "2026-03-28T23:50:00", "2026-03-29T23:30:00", "Yesterday, 23:50", "Yesterday at 23:50"},
    };
    for (const TimeCase& c : cases) {
        // A named zone can be invalid on a machine without zone data. Only that case is skipped,
        // and the fixed-offset cases always run.
        const QTimeZone zone = *c.zone ? QTimeZone(c.zone) : QTimeZone(3600);
        if (!zone.isValid()) {
            // The other cases still run.
            std::cerr << "skipped: no time zone data for " << c.zone << "\n";
            continue;
        }
        // Puts the case's two moments into any failure message from the loop.
        SCOPED_TRACE(std::string(c.saved) + " read at " + c.now);
        EXPECT_EQ(historyRelativeLabel(at(zone, c.saved), at(zone, c.now), zone), QString::fromUtf8(c.list));
        EXPECT_EQ(historyHeadingLabel(at(zone, c.saved), at(zone, c.now), zone), QString::fromUtf8(c.heading));
    }
}

TEST(HistoryTimeTexts, TheSameMomentReadsByTheViewersZone) {
    const Timestamp saved = at(QTimeZone::utc(), "2026-03-05T23:30:00");
    const Timestamp now = at(QTimeZone::utc(), "2026-03-06T10:00:00");
    EXPECT_EQ(historyRelativeLabel(saved, now, QTimeZone::utc()), "Yesterday, 23:30");
    // 23:30 UTC is 01:30 on the next day at +2 hours, the same date as now there, so the label
    // flips from "Yesterday" to "Today".
    EXPECT_EQ(historyRelativeLabel(saved, now, QTimeZone(2 * 3600)), "Today, 01:30");
}

// A moment before 1970 (a clock set far back) reads as the minute it lies in,
// not the next one.
TEST(HistoryTimeTexts, AMomentBeforeTheEpochKeepsItsMinute) {
    // One nanosecond before the epoch has to round down to 23:59 of the day before it. Rounding
    // toward zero would give 00:00.
    const Timestamp justBefore = Timestamp(std::chrono::nanoseconds(-1));
    EXPECT_EQ(historyHeadingLabel(justBefore, justBefore, QTimeZone::utc()), "Today at 23:59");
    EXPECT_EQ(historyRelativeLabel(justBefore, at(QTimeZone::utc(), "1970-01-01T12:00:00"), QTimeZone::utc()),
              "Yesterday, 23:59");
}

// Marks the device as looked up and sets its organisation, label and notes; empty strings are
// passed through as stored.
history::Device enriched(history::Device d, std::string organization, std::string label = {}, std::string notes = {}) {
    d.Enriched = true;
    d.Organization = std::move(organization);
    d.DeviceLabel = std::move(label);
    d.Notes = std::move(notes);
    return d;
}

TEST(FormatHistoryDevices, OneLinePerDeviceWithWhatIsKnown) {
    const struct {
        const char* name;
        std::vector<history::Device> devices;
        std::string text;
    } cases[] = {
        {"no devices", {}, ""},
        {"not enriched",
         {savedDevice("10.0.0.2", "00:1b:63:00:00:02", "laptop")},
         "10.0.0.2  00:1b:63:00:00:02  laptop  |  (not enriched)"},
        {"enriched without organisation: nothing between name and label",
         {enriched(savedDevice("10.0.0.3", "da:a1:19:00:00:03", "phone"), "", "smartphone (high)")},
         "10.0.0.3  da:a1:19:00:00:03  phone  [smartphone (high)]"},
        {"organisation as stored, label and notes",
         {enriched(savedDevice("10.0.0.4", "00:1b:63:00:00:04"), "unregistered", "", "Seen on guest Wi-Fi")},
         "10.0.0.4  00:1b:63:00:00:04  |  unregistered  |  Seen on guest Wi-Fi"},
        {"lines joined without a final line feed",
         {savedDevice("10.0.0.5", "00:1b:63:00:00:05"),
          enriched(savedDevice("10.0.0.6", "00:1b:63:00:00:06", "nas"), "Synology Inc.", "storage (medium)", "Backups")},
         "10.0.0.5  00:1b:63:00:00:05  |  (not enriched)\n"
         "10.0.0.6  00:1b:63:00:00:06  nas  |  Synology Inc.  [storage (medium)]  |  Backups"},
    };
    // Traced from the cases: an enriched device shows its organisation after a bar only when one
    // is set. The label follows in brackets after two spaces, and notes come after another bar. A
    // device that was not enriched instead gets "(not enriched)" after the bar.
    for (const auto& c : cases) EXPECT_EQ(formatHistoryDevices(c.devices), c.text) << c.name;
}

TEST(HistorySnapshotTexts, CaptionAndSubnetLine) {
    history::Entry entry;
    entry.Subnet = "192.168.1.23/24";
    entry.Devices = {savedDevice("192.168.1.1", "00:1b:63:00:00:01")};
    EXPECT_EQ(historySnapshotCaption(entry), "1 device · Completed");
    EXPECT_EQ(historySubnetLine(entry), "192.168.1.23/24");

    entry.Devices.clear();
    entry.Stopped = true;
    entry.Network = "Café Wi-Fi";
    // Stopped switches the caption's end to "Stopped early", and zero devices uses the plural. A
    // set Network goes before the subnet.
    EXPECT_EQ(historySnapshotCaption(entry), "0 devices · Stopped early");
    EXPECT_EQ(historySubnetLine(entry), "Café Wi-Fi  |  192.168.1.23/24");
}

}  // namespace
}  // namespace qv::ui
