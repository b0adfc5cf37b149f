#include "app/scan_cli.h"

#include <fmt/core.h>

#include <nlohmann/json.hpp>

#include "base/duration_text.h"
#include "base/json_text.h"
#include "base/quote.h"
#include "rawscan/hosts.h"

namespace qv::app {

const char* const kScanUsage =
    "Usage: quorvalan-scan [--interface NAME | --subnet CIDR] [--advanced] [--json]\n"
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
    "                    {\"ip\",\"mac\",\"hostname\",\"local_hint\"}, then\n"
    "                    {\"done\":true,\"subnet\",\"devices\",\"duration_ms\"}\n"
    "  -h, --help        show this help\n"
    "\n"
    "Ctrl-C stops the scan and still prints what was found. Exit status: 0 when the\n"
    "scan ran, 1 when no network could be detected, 2 for a wrong command line.\n";

std::expected<ScanCommandLine, std::string> parseScanCommandLine(std::span<const char* const> args) {
    ScanCommandLine options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        auto value = [&](std::string_view flag) -> std::optional<std::string> {
            if (arg.starts_with(flag) && arg.size() > flag.size() && arg[flag.size()] == '=')
                return std::string(arg.substr(flag.size() + 1));
            if (arg == flag && i + 1 < args.size()) return std::string(args[++i]);
            return std::nullopt;
        };
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--advanced") {
            options.advanced = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg.starts_with("--interface")) {
            options.interfaceName = value("--interface");
            if (!options.interfaceName) return std::unexpected("--interface needs an interface name");
        } else if (arg.starts_with("--subnet")) {
            options.subnet = value("--subnet");
            if (!options.subnet) return std::unexpected("--subnet needs a CIDR range");
        } else {
            return std::unexpected(fmt::format("unknown argument {}", quote(arg)));
        }
    }
    if (options.interfaceName && options.subnet) return std::unexpected("use either --interface or --subnet, not both");
    return options;
}

std::expected<discover::LocalSubnet, Error> subnetOfInterface(
    std::string_view name, const std::vector<discover::LocalSubnet>& candidates) {
    for (const auto& subnet : candidates) {
        if (subnet.Interface == name) return subnet;
    }
    return std::unexpected(Error(fmt::format("no IPv4 subnet on an interface named {} that is up", quote(name))));
}

std::expected<discover::LocalSubnet, Error> subnetOfRange(
    std::string_view cidr, const std::vector<discover::LocalSubnet>& candidates) {
    if (auto hosts = rawscan::hostsInCIDR(cidr); !hosts) return std::unexpected(hosts.error());
    const auto range = *parseCIDR(cidr);
    auto holds = [](Ipv4 network, int prefix, Ipv4 address) {
        const auto mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
        return (network.value & mask) == (address.value & mask);
    };
    for (const auto& subnet : candidates) {
        const int linkPrefix = subnet.CIDR.prefixLength;
        if (linkPrefix <= range.prefixLength && holds(subnet.LocalIP, linkPrefix, range.address)) {
            auto scanned = subnet;
            scanned.CIDR = {range.address, range.prefixLength};
            // "This device" only when this computer is inside the scanned range.
            if (!holds(range.address, range.prefixLength, subnet.LocalIP)) scanned.LocalMAC.clear();
            return scanned;
        }
    }
    return discover::LocalSubnet{"", range.address, {}, {range.address, range.prefixLength}};
}

namespace {

// Host names and hints come from any device on the network: shown as they are
// unless they hold something a terminal would act on, then quoted with escapes.
std::string tableCell(std::string_view text) {
    auto quoted = quote(text);
    if (quoted.size() == text.size() + 2) return std::string(text);
    return quoted;
}

}  // namespace

ScanPrinter::ScanPrinter(bool json, bool showProgress, Writer out, Writer err)
    : json_(json), showProgress_(showProgress), out_(std::move(out)), err_(std::move(err)) {}

void ScanPrinter::clearProgress() {
    if (progressShown_) err_("\r\x1b[K");
    progressShown_ = false;
}

void ScanPrinter::device(const discover::Device& device) {
    std::lock_guard guard(lock_);
    clearProgress();
    ++devices_;
    if (json_) {
        nlohmann::ordered_json line{{"ip", device.IP},
                                    {"mac", device.MAC},
                                    {"hostname", device.Hostname},
                                    {"local_hint", device.LocalHint}};
        out_(jsonText(line) + "\n");
        return;
    }
    if (!headerWritten_) {
        out_(fmt::format("{:<15}  {:<17}  {:<32}  {}\n", "IP ADDRESS", "MAC ADDRESS", "HOST NAME", "HINT"));
        headerWritten_ = true;
    }
    out_(fmt::format("{:<15}  {:<17}  {:<32}  {}\n", tableCell(device.IP), tableCell(device.MAC),
                     tableCell(device.Hostname), tableCell(device.LocalHint)));
}

void ScanPrinter::progress(int completed, int total) {
    if (!showProgress_ || total <= 0) return;
    std::lock_guard guard(lock_);
    if (completed <= lastCompleted_) return;
    lastCompleted_ = completed;
    err_(fmt::format("\r\x1b[KSwept {}/{} addresses, {} found", completed, total, devices_));
    progressShown_ = true;
}

void ScanPrinter::finish(const std::string& subnet, std::size_t devices, std::chrono::nanoseconds discoveryTime,
                         bool stopped) {
    std::lock_guard guard(lock_);
    clearProgress();
    const auto summary = fmt::format("{} device{} on {} in {}{}\n", devices, devices == 1 ? "" : "s", subnet,
                                     roundedDurationText(discoveryTime), stopped ? " (stopped)" : ".");
    if (json_) {
        nlohmann::ordered_json line{
            {"done", true},
            {"subnet", subnet},
            {"devices", devices},
            {"duration_ms", std::chrono::duration_cast<std::chrono::milliseconds>(discoveryTime).count()}};
        out_(jsonText(line) + "\n");
        if (showProgress_) err_(summary);
    } else {
        out_(summary);
    }
}

}  // namespace qv::app
