#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "presence/tracker.h"

namespace qv::app {

// The shortest interval of quorvalan-scan --watch: a pass of a /24 takes a
// few seconds, and a shorter wait would only repeat it.
inline constexpr std::chrono::seconds kShortestWatchInterval{10};

// "30s", "5m", "1h": a whole number and a unit, at least
// kShortestWatchInterval and at most a day; otherwise a message saying so.
std::expected<std::chrono::seconds, std::string> parseWatchInterval(std::string_view text);

// What a watch has counted, for its closing summary.
struct WatchTotals {
    int passes = 0;
    std::size_t newDevices = 0, gone = 0, back = 0;
    std::size_t present = 0;  // devices not gone after the last pass
    std::string subnet;
};

// Writes a watch's changes: one table line or JSON object per change, and a
// closing summary. `withVendor` false leaves the vendor out, as --no-vendor
// does for devices.
class WatchPrinter {
public:
    using Writer = std::function<void(std::string_view)>;
    WatchPrinter(bool json, bool withVendor, Writer out);

    void change(const presence::Change& change);
    void finish(const WatchTotals& totals);

private:
    const bool json_;
    const bool withVendor_;
    const Writer out_;
};

// The tracker a watch starts from: the one saved in `file`, or a new one when
// there is no file. A file that does not read is moved aside and the watch
// starts a new baseline; the line saying so goes to `err`. An error only when
// the file cannot be read or moved aside.
std::expected<presence::Tracker, Error> loadWatchState(const std::filesystem::path& file,
                                                       const std::function<void(std::string_view)>& err);

}  // namespace qv::app
