/*
 * Parses quorvalan-scan's command line, picks the subnet that --interface or --subnet names among
 * the detected local ones, and prints a scan as it runs. ScanPrinter takes device, update and
 * progress calls from any thread under one mutex, and finish writes the closing line. Table mode
 * keeps late hints for the end, while JSON mode writes each one at once. Progress goes to the
 * error writer as a line that each later output first erases, so it never mixes with a device row.
 * Vendors come from an optional callback, and localVendorText builds one from the local registry.
 */
#include "app/scan_cli.h"

#include "app/output_cells.h"

#include <fmt/core.h>

#include <nlohmann/json.hpp>

#include "base/duration_text.h"
#include "base/json_text.h"
#include "base/quote.h"
#include "discover/end_notes.h"
#include "rawscan/hosts.h"
#include "app/scan_watch.h"
#include "rows/local_answer.h"

namespace qv::app {

const char* const kScanUsage =
    "Usage: quorvalan-scan [--interface NAME | --subnet CIDR] [--advanced] [--json] [--no-vendor]\n"
    "                      [--watch INTERVAL [--state FILE]]\n"
    "\n"
    "Finds the devices on a local IPv4 network and prints each one as it is found.\n"
    "Every address is pinged; an address that stays silent is asked a second time,\n"
    "with a longer wait (1.5 s), so lost replies and late answerers are not missed\n"
    "(a /19 or wider gets one round only, to end within the 90 s limit).\n"
    "\n"
    "  --interface NAME  scan the first IPv4 subnet of this interface\n"
    "  --subnet CIDR     scan this range (/16 to /31), e.g. 192.168.1.0/24\n"
    "                    (default: the subnet behind the outbound route)\n"
    "  --advanced        afterwards, sweep every address by ARP as well (up to 45 s)\n"
    "                    to find devices that ignore ping; without root, this asks\n"
    "                    the kernel to resolve each address it has no fresh answer\n"
    "                    for by sending it one 1-byte UDP datagram to port 9 (discard)\n"
    "  --json            one JSON object per line: each device as\n"
    "                    {\"ip\",\"mac\",\"hostname\",\"local_hint\",\"vendor\",\"rechecked\"}\n"
    "                    (\"rechecked\" false: a neighbour entry nothing could check\n"
    "                    during this scan; the device may have left), a hint\n"
    "                    announced later as {\"update\":true,\"ip\",\"mac\",\"hostname\",\n"
    "                    \"local_hint\"}, then\n"
    "                    {\"done\":true,\"subnet\",\"devices\",\"duration_ms\",\"stopped\",\n"
    "                    \"probed\",\"total\"} (and \"advanced_probed\",\"advanced_total\"\n"
    "                    with --advanced); fewer probed than total addresses\n"
    "                    without a stop means the time limit cut the sweep\n"
    "  --no-vendor       leave out the vendor, which otherwise comes from the IEEE\n"
    "                    registry on this computer (Debian package ieee-data)\n"
    "  --watch INTERVAL  scan the same subnet again every INTERVAL (30s, 5m, 1h; at\n"
    "                    least 10s) until Ctrl-C. The first pass prints its devices\n"
    "                    as above; each later pass prints one line per change, with\n"
    "                    time, IP, MAC and vendor: \"new\" for a MAC no pass has seen,\n"
    "                    \"gone\" once a device has been missing from three passes in\n"
    "                    a row (a device asleep for one pass has not left), \"back\"\n"
    "                    when a gone device answers again; a private (randomised)\n"
    "                    address is marked so. With --json each change is\n"
    "                    {\"change\",\"time\",\"ip\",\"mac\",\"vendor\",\"randomized\"}, and\n"
    "                    the watch ends with {\"watch_done\":true,\"subnet\",\"passes\",\n"
    "                    \"new\",\"gone\",\"back\",\"present\"}. A pass cut short by the\n"
    "                    time limit counts nobody as missing\n"
    "  --state FILE      keep what the watch has seen in FILE (rewritten after each\n"
    "                    pass), so that the next watch goes on from it; a FILE that\n"
    "                    does not read is kept aside and the watch starts anew\n"
    "  -h, --help        show this help\n"
    "\n"
    "Ctrl-C stops the scan and still prints what was found; it ends a watch at\n"
    "once, also between passes, with a summary. Exit status: 0 when the scan ran\n"
    "(a watch ended by Ctrl-C included), 1 when no network could be detected, 2\n"
    "for a wrong command line (a range off this computer's networks included), 3\n"
    "when the subnet has no addresses to sweep (/31, /32, or wider than /16).\n";

// Walks the arguments once, from left to right, and returns at the first failure with a message.
// The rules for combining flags are checked after the loop, so the order of flags does not matter.
std::expected<ScanCommandLine, std::string> parseScanCommandLine(std::span<const char* const> args) {
    ScanCommandLine options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Accepts both "--flag=value" and "--flag value". The second form uses up the next
        // argument by advancing i. A flag that only shares the prefix, such as "--subnetx", or a
        // flag given last with no value, yields nullopt.
        auto value = [&](std::string_view flag) -> std::optional<std::string> {
            if (arg.starts_with(flag) && arg.size() > flag.size() && arg[flag.size()] == '=')
                return std::string(arg.substr(flag.size() + 1));
            if (arg == flag && i + 1 < args.size()) return std::string(args[++i]);
            return std::nullopt;
        };
        // Help is recorded but parsing goes on, so "--help --bogus" still returns the
        // unknown-argument error.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--advanced") {
            options.advanced = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--no-vendor") {
            options.noVendor = true;
        } else if (arg.starts_with("--interface")) {
            options.interfaceName = value("--interface");
            if (!options.interfaceName) return std::unexpected("--interface needs an interface name");
        } else if (arg.starts_with("--watch")) {
            const auto text = value("--watch");
            if (!text) return std::unexpected("--watch needs an interval such as 30s, 5m or 1h");
            // parseWatchInterval checks the interval text, and its message is passed on unchanged.
            auto interval = parseWatchInterval(*text);
            if (!interval) return std::unexpected(interval.error());
            options.watch = *interval;
        } else if (arg.starts_with("--state")) {
            options.stateFile = value("--state");
            // "--state=" reaches here as an empty string, so emptiness is checked as well as
            // absence.
            if (!options.stateFile || options.stateFile->empty()) return std::unexpected("--state needs a file");
        } else if (arg.starts_with("--subnet")) {
            options.subnet = value("--subnet");
            if (!options.subnet) return std::unexpected("--subnet needs a CIDR range");
        } else {
            // Anything else ends parsing, a stray positional argument included, and the argument
            // is shown through quote.
            return std::unexpected(fmt::format("unknown argument {}", quote(arg)));
        }
    }
    // Checked after the loop, so "--state f --watch 30s" is accepted even though --state comes
    // first.
    if (options.interfaceName && options.subnet) return std::unexpected("use either --interface or --subnet, not both");
    if (options.stateFile && !options.watch) return std::unexpected("--state goes with --watch");
    return options;
}

// Returns the first candidate whose interface name matches exactly, so when one interface has
// several subnets, the order of the candidates decides.
std::expected<discover::LocalSubnet, Error> subnetOfInterface(
    std::string_view name, const std::vector<discover::LocalSubnet>& candidates) {
    for (const auto& subnet : candidates) {
        if (subnet.Interface == name) return subnet;
    }
    return std::unexpected(Error(fmt::format("no IPv4 subnet on an interface named {} that is up", quote(name))));
}

std::expected<discover::LocalSubnet, Error> subnetOfRange(
    std::string_view cidr, const std::vector<discover::LocalSubnet>& candidates) {
    // hostsInCIDR validates the range first and its error is returned as it is. The unchecked
    // dereference of parseCIDR below relies on this acceptance.
    if (auto hosts = rawscan::hostsInCIDR(cidr); !hosts) return std::unexpected(hosts.error());
    const auto range = *parseCIDR(cidr);
    // subnetOnLink decides which local subnet holds the range, and gives the error for a range
    // that is on no link.
    return discover::subnetOnLink({range.address, range.prefixLength}, candidates);
}

// Builds a row that holds only the MAC, so the text comes from rows' enrichLocally and vendorCell.
// When enrichment fails, the result is empty, which VendorOf reads as unknown.
std::string localVendorText(const vendordb::LocalVendors& local, std::string_view mac) {
    rows::Row row;
    row.MAC = std::string(mac);
    if (!rows::enrichLocally(row, local)) return {};
    return rows::vendorCell(row, false);
}

ScanPrinter::ScanPrinter(bool json, bool showProgress, Writer out, Writer err, VendorOf vendorOf)
    : json_(json),
      showProgress_(showProgress),
      out_(std::move(out)),
      err_(std::move(err)),
      vendorOf_(std::move(vendorOf)) {}

namespace {

// The vendor column, between the MAC address and the host name.
std::string vendorColumn(std::string_view text) { return fmt::format("{:<28}  ", text); }

}  // namespace

// Only table mode stores updates. They are written after the last row instead of rewriting rows
// already printed. Callers hold lock_.
void ScanPrinter::writeLateHints() {
    if (updates_.empty()) return;
    out_("\nAnnounced after their rows were printed:\n");
    for (const discover::Device& device : updates_) {
        out_(fmt::format("{:<15}  {}\n", tableCell(device.IP), tableCell(device.LocalHint)));
    }
}

// A carriage return followed by the erase-to-end-of-line escape wipes the progress line. The flag
// keeps runs without progress from ever receiving the escape. Callers hold lock_.
void ScanPrinter::clearProgress() {
    if (progressShown_) err_("\r\x1b[K");
    progressShown_ = false;
}

void ScanPrinter::device(const discover::Device& device) {
    std::lock_guard guard(lock_);
    clearProgress();
    // Counted before any output, so the found count on the next progress line includes this
    // device.
    ++devices_;
    if (json_) {
        // ordered_json keeps keys in insertion order, so every line reads ip, mac, hostname,
        // local_hint, then vendor (only when a VendorOf is set), then rechecked.
        nlohmann::ordered_json line{{"ip", device.IP},
                                    {"mac", device.MAC},
                                    {"hostname", device.Hostname},
                                    {"local_hint", device.LocalHint}};
        if (vendorOf_) addVendor(line, vendorOf_(device.MAC));
        line["rechecked"] = device.Rechecked;
        out_(jsonText(line) + "\n");
        return;
    }
    // The header is written with the first device, so a scan that finds nothing prints only the
    // summary.
    if (!headerWritten_) {
        out_(fmt::format("{:<15}  {:<17}  {}{:<32}  {}\n", "IP ADDRESS", "MAC ADDRESS",
                         vendorOf_ ? vendorColumn("VENDOR") : "", "HOST NAME", "HINT"));
        headerWritten_ = true;
    }
    out_(fmt::format("{:<15}  {:<17}  {}{:<32}  {}\n", tableCell(device.IP), tableCell(device.MAC),
                     vendorOf_ ? vendorColumn(tableCell(vendorOf_(device.MAC))) : "", tableCell(device.Hostname),
                     tableCell(device.LocalHint)));
}

void ScanPrinter::update(const discover::Device& device) {
    std::lock_guard guard(lock_);
    // In table mode the update is kept for writeLateHints and nothing is printed now, which leaves
    // the progress line in place.
    if (!json_) {
        updates_.push_back(device);
        return;
    }
    clearProgress();
    nlohmann::ordered_json line{{"update", true},
                                {"ip", device.IP},
                                {"mac", device.MAC},
                                {"hostname", device.Hostname},
                                {"local_hint", device.LocalHint}};
    out_(jsonText(line) + "\n");
}

void ScanPrinter::progress(int completed, int total) {
    if (!showProgress_ || total <= 0) return;
    std::lock_guard guard(lock_);
    // lastCompleted_ starts at -1, so a first report of 0 is shown. A report that is not above the
    // last one, such as 12 arriving after 14 from concurrent probes, is dropped, so the count
    // never goes back.
    if (completed <= lastCompleted_) return;
    lastCompleted_ = completed;
    err_(fmt::format("\r\x1b[KSwept {}/{} addresses, {} found", completed, total, devices_));
    progressShown_ = true;
}

void ScanPrinter::finish(const ScanEnd& end) {
    std::lock_guard guard(lock_);
    clearProgress();
    const auto subnet = end.subnet.cidrText();
    auto summary = fmt::format("{} device{} on {} in {}{}", end.devices, end.devices == 1 ? "" : "s", subnet,
                               roundedDurationText(end.discoveryTime), end.stopped ? " (stopped)" : ".");
    // Notes about an empty sweep or a time limit are left out after a user stop, because a
    // cut-short sweep says nothing about the network.
    if (!end.stopped) {
        auto note = discover::emptySweepNote(end.subnet);
        // The deadline note is considered only when emptySweepNote returns nothing, so at most one
        // of the two notes appears.
        if (note.empty()) note = discover::deadlineNote(end.deadlinePassed, end.probed, end.total);
        if (!note.empty()) summary += " " + note;
        if (end.advanced) {
            if (auto cut = discover::advancedDeadlineNote(end.advanced->probed, end.advanced->total); !cut.empty()) {
                summary += " " + cut;
            }
        }
    }
    summary += '\n';
    // Table mode writes the kept hints before the summary, so the summary is always the last line.
    if (!json_) {
        writeLateHints();
        return out_(summary);
    }

    nlohmann::ordered_json line{
        {"done", true},
        {"subnet", subnet},
        {"devices", end.devices},
        {"duration_ms", std::chrono::duration_cast<std::chrono::milliseconds>(end.discoveryTime).count()},
        {"stopped", end.stopped},
        {"probed", end.probed},
        {"total", end.total}};
    // The advanced members appear only when the ARP pass ran and reported its coverage.
    if (end.advanced) {
        line["advanced_probed"] = end.advanced->probed;
        line["advanced_total"] = end.advanced->total;
    }
    out_(jsonText(line) + "\n");
    // Standard output carries only JSON lines. The readable summary goes to the error writer, and
    // only when progress is shown.
    if (showProgress_) err_(summary);
}

}  // namespace qv::app
