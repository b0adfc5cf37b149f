#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "discover/device.h"
#include "discover/subnet.h"
#include "rawscan/sweep.h"
#include "vendordb/installed.h"

namespace qv::app {

// The command line of quorvalan-scan.
struct ScanCommandLine {
    std::optional<std::string> interfaceName;
    std::optional<std::string> subnet;
    bool advanced = false;
    bool json = false;
    bool noVendor = false;
    bool help = false;
    std::optional<std::chrono::seconds> watch;  // repeat the scan this often
    std::optional<std::string> stateFile;       // the watch's state, kept across runs
};

extern const char* const kScanUsage;

// The options, or a message saying what is wrong with them.
std::expected<ScanCommandLine, std::string> parseScanCommandLine(std::span<const char* const> args);

// The subnet to scan for --interface: the interface's first IPv4 subnet.
std::expected<discover::LocalSubnet, Error> subnetOfInterface(
    std::string_view name, const std::vector<discover::LocalSubnet>& candidates);

// The subnet to scan for --subnet: the range given, seen from the local
// interface whose subnet holds it ("This device" is reported when the range
// also holds this computer's address); an error for a range off every link.
std::expected<discover::LocalSubnet, Error> subnetOfRange(
    std::string_view cidr, const std::vector<discover::LocalSubnet>& candidates);

// How a scan ended, for its closing line.
struct ScanEnd {
    discover::LocalSubnet subnet;
    std::size_t devices = 0;
    std::chrono::nanoseconds discoveryTime{0};
    bool stopped = false;          // by the user (Ctrl-C)
    bool deadlinePassed = false;   // the sweep's time limit
    int probed = 0;                // addresses the sweep probed before it ended
    int total = 0;                 // host addresses of the subnet
    std::optional<rawscan::Coverage> advanced;  // the ARP pass, when it ran
};
// The vendor of `mac` as the window's vendor column names it from the
// registry on this computer; empty when the registry cannot name it.
std::string localVendorText(const vendordb::LocalVendors& local, std::string_view mac);

// Writes the scan as it goes: an aligned table or JSON lines on standard
// output, progress on a terminal's standard error. Safe for concurrent calls.
class ScanPrinter {
public:
    using Writer = std::function<void(std::string_view)>;
    // The vendor of a MAC, empty when unknown; without one there is no
    // vendor column or member.
    using VendorOf = std::function<std::string(std::string_view mac)>;
    ScanPrinter(bool json, bool showProgress, Writer out, Writer err, VendorOf vendorOf = {});

    void device(const discover::Device& device);
    // A device printed before whose hint a browser improved later: a JSON
    // update line at once, or in the table's closing lines.
    void update(const discover::Device& device);
    void progress(int completed, int total);
    // The closing summary: the table's last line, or the JSON closing line
    // (with the summary on a terminal's standard error).
    void finish(const ScanEnd& end);

private:
    void clearProgress();
    void writeLateHints();

    const bool json_;
    const bool showProgress_;
    const Writer out_, err_;
    const VendorOf vendorOf_;
    std::mutex lock_;
    bool headerWritten_ = false;
    bool progressShown_ = false;
    int lastCompleted_ = -1;
    std::size_t devices_ = 0;
    std::vector<discover::Device> updates_;  // for the table's closing lines
};

}  // namespace qv::app
