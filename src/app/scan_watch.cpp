/*
 * Parses the --watch interval, prints each presence change as a table line or a JSON object
 * followed by a closing summary, and loads the tracker a watch starts from. WatchPrinter fixes its
 * format and Writer at construction, so every change() line and the finish() summary from one
 * printer share one form. loadWatchState starts a new Tracker when the state file is absent, or
 * when it does not parse after moving it aside and reporting that through `err`.
 */
#include "app/scan_watch.h"

#include "app/output_cells.h"

#include <charconv>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "base/quote.h"
#include "base/rfc3339.h"
#include "platform/atomic_file.h"
#include "platform/damaged_file.h"

namespace qv::app {

std::expected<std::chrono::seconds, std::string> parseWatchInterval(std::string_view text) {
    const auto wrong = [&] {
        return std::unexpected(fmt::format("--watch needs an interval such as 30s, 5m or 1h, from {}s to 24h, not {}",
                                           kShortestWatchInterval.count(), quote(text)));
    };
    // At least one digit plus the unit letter is needed, so "" and "5" fail here.
    if (text.size() < 2) return wrong();
    long count = 0;
    const auto digits = text.substr(0, text.size() - 1);
    // All characters before the unit must be consumed, so "5xm" fails; "-5m" parses as -5 and is
    // rejected below by count <= 0.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (ec != std::errc() || end != digits.data() + digits.size()) return wrong();
    long unit = 0;
    switch (text.back()) {
    case 's': unit = 1; break;
    case 'm': unit = 60; break;
    case 'h': unit = 3600; break;
    default: return wrong();
    }
    constexpr long aDay = 24 * 3600;
    // Comparing count with aDay / unit before multiplying caps the result at a day without
    // overflow: "1440m" passes (1440 <= 86400 / 60), while "1441m" and "25h" fail.
    if (count <= 0 || count > aDay / unit) return wrong();
    const std::chrono::seconds interval{count * unit};
    // The minimum is checked after applying the unit, so "9s" fails and "1m" passes.
    if (interval < kShortestWatchInterval) return wrong();
    return interval;
}

WatchPrinter::WatchPrinter(bool json, bool withVendor, Writer out)
    : json_(json), withVendor_(withVendor), out_(std::move(out)) {}

void WatchPrinter::change(const presence::Change& change) {
    // The time is cut to whole seconds before formatting; the table form below keeps only the
    // first 19 characters of this text.
    const std::string time = formatRFC3339Local(std::chrono::time_point_cast<std::chrono::seconds>(change.Time));
    if (json_) {
        // ordered_json keeps insertion order, so each line reads change, time, ip, mac, then
        // vendor when enabled, then randomized.
        nlohmann::ordered_json line{{"change", std::string(changeName(change.Kind))},
                                    {"time", time},
                                    {"ip", change.IP},
                                    {"mac", change.MAC}};
        if (withVendor_) addVendor(line, change.Vendor);
        line["randomized"] = change.Randomized;
        out_(jsonText(line) + "\n");
        return;
    }
    // "2026-12-16T08:05:00+01:00" shown as "2026-12-16 08:05:00".
    std::string shown = time.substr(0, 19);
    // Index 10 is the 'T' between the date and the time.
    shown[10] = ' ';
    std::string line = fmt::format("{}  {:<4}  {:<15}  {:<17}", shown, changeName(change.Kind), tableCell(change.IP),
                                   tableCell(change.MAC));
    if (withVendor_) line += "  " + tableCell(change.Vendor);
    if (change.Randomized) line += "  (private address)";
    while (line.ends_with(' ')) line.pop_back();
    out_(line + "\n");
}

void WatchPrinter::finish(const WatchTotals& totals) {
    if (json_) {
        const nlohmann::ordered_json line{{"watch_done", true},   {"subnet", totals.subnet},
                                          {"passes", totals.passes}, {"new", totals.newDevices},
                                          {"gone", totals.gone},    {"back", totals.back},
                                          {"present", totals.present}};
        out_(jsonText(line) + "\n");
        return;
    }
    // For example, 1 pass and 2 present prints "1 pass" and "2 devices"; an empty subnet prints
    // "the network".
    out_(fmt::format("Watch of {} ended after {} pass{}: {} new, {} gone, {} back; {} device{} present.\n",
                     totals.subnet.empty() ? "the network" : totals.subnet, totals.passes,
                     totals.passes == 1 ? "" : "es", totals.newDevices, totals.gone, totals.back, totals.present,
                     totals.present == 1 ? "" : "s"));
}

std::expected<presence::Tracker, Error> loadWatchState(const std::filesystem::path& file,
                                                       const std::function<void(std::string_view)>& err) {
    auto content = platform::readFileIfExists(file);
    if (!content) return std::unexpected(content.error());
    // An empty optional means there is no file, so the watch starts from a fresh tracker.
    if (!*content) return presence::Tracker();
    auto state = presence::Tracker::fromJson(**content);
    if (state) return std::move(*state);
    // When the file cannot be moved aside, that failure is returned and no fresh baseline is
    // started.
    auto aside = platform::moveDamagedFileAside(file);
    if (!aside) return std::unexpected(aside.error());
    err(fmt::format("quorvalan-scan: the watch state {} does not read ({}); it was kept as {} and this watch sets a "
                    "new baseline\n",
                    file.string(), state.error().message(), aside->string()));
    return presence::Tracker();
}

}  // namespace qv::app
