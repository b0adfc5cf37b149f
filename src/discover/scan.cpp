#include "discover/scan.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "discover/arp_witness.h"
#include "discover/hint_choice.h"
#include "discover/hostname.h"
#include "discover/mdns.h"
#include "discover/ping.h"
#include "discover/probe_rounds.h"
#include "discover/recheck_mark.h"
#include "discover/ssdp.h"

namespace qv::discover {

namespace {

using namespace std::chrono_literals;

constexpr auto kBrowseTimeout = 3s;
constexpr auto kNameTimeout = 300ms;

// The state one ScanStream shares with its tasks.
class ScanState {
public:
    ScanState(const ProgressCallback& on, int total) : on_(on), total_(total) {}

    void addHint(const std::string& ip, std::string hint) {
        if (hint.empty()) return;
        std::lock_guard lock(hintsLock_);
        hintsByIP_[ip].push_back(std::move(hint));
    }

    // The first hint recorded for `ip`, or empty.
    std::string firstHint(const std::string& ip) {
        std::lock_guard lock(hintsLock_);
        auto it = hintsByIP_.find(ip);
        return it == hintsByIP_.end() ? std::string() : it->second.front();
    }

    // Reports `device` unless its IP was reported before. A device whose hint
    // is only a stand-in (a TTL guess, or how it answered), because no browser
    // had answered for it yet, may be improved later by reportBetterHints.
    void addDevice(Device device, bool guessedHint = false) {
        {
            std::lock_guard lock(devicesLock_);
            if (!seen_.insert(device.IP).second) return;
            devices_.push_back(device);
        }
        const std::string ip = device.IP;
        Progress event;
        event.Device = std::move(device);
        event.Total = total_;
        event.Completed = static_cast<int>(turns_.load() / probeRounds);
        on_(event);
        // Only now, so that its update never overtakes the device itself.
        if (guessedHint) {
            std::lock_guard lock(devicesLock_);
            guessed_.insert(ip);
        }
    }

    // Sends one update event for every reported device whose hint was a
    // guess and for which a browser has now answered.
    void reportBetterHints() {
        std::vector<Device> updates;
        {
            std::lock_guard lock(devicesLock_);
            for (auto it = guessed_.begin(); it != guessed_.end();) {
                std::string hint = firstHint(*it);
                if (hint.empty()) {
                    ++it;
                    continue;
                }
                for (Device& device : devices_) {
                    if (device.IP != *it) continue;
                    device.LocalHint = std::move(hint);
                    updates.push_back(device);
                    break;
                }
                it = guessed_.erase(it);
            }
        }
        for (Device& device : updates) {
            Progress event;
            event.Device = std::move(device);
            event.Update = true;
            event.Total = total_;
            event.Completed = static_cast<int>(turns_.load() / probeRounds);
            on_(event);
        }
    }

    // One probe turn of an address ended; the sweep reports probeRounds per
    // address. Completed counts turns in addresses' worth, so progress moves
    // through both rounds and reaches Total only with the last turn. Only the
    // turn that completes an address's worth sends a count event: one per
    // address, as many as before the second round.
    void probeTurnDone() {
        const auto turns = turns_.fetch_add(1) + 1;
        if (turns % probeRounds != 0) return;
        Progress event;
        event.Total = total_;
        event.Completed = static_cast<int>(turns / probeRounds);
        on_(event);
    }

    bool isSeen(const std::string& ip) {
        std::lock_guard lock(devicesLock_);
        return seen_.contains(ip);
    }

    // Called only after every task that adds devices has finished.
    std::vector<Device> takeDevices() { return std::move(devices_); }

private:
    const ProgressCallback& on_;
    const int total_;

    std::mutex hintsLock_;
    std::map<std::string, std::vector<std::string>> hintsByIP_;

    std::mutex devicesLock_;
    std::set<std::string> seen_;
    std::vector<Device> devices_;
    std::set<std::string> guessed_;  // reported with a stand-in hint

    std::atomic<std::uint32_t> turns_{0};
};

bool isUnusableMAC(const std::string& mac) { return mac == "ff:ff:ff:ff:ff:ff" || mac == "00:00:00:00:00:00"; }

// Reports those of `found` not reported yet (hosts that did not answer
// ping), with their name looked up by up to nameConcurrency threads at once.
// The hint of one that answered ARP says so unless a service names it: there
// is no TTL to guess from. One that nothing checked again says that instead,
// unless it announced itself from its address during this scan: then it is
// there, and its announcement is its hint.
void reportSilent(const Context& ctx, const std::vector<std::pair<Ipv4, platform::Resolution>>& found,
                  ScanState& state) {
    // A stopped scan reports nothing more; one that ran out of time still
    // reports the answers it had witnessed (without waiting for names).
    if (const auto ended = ctx.err(); ended && ended->isCanceled()) return;
    std::vector<std::pair<Device, bool>> devices;  // with whether its hint is a stand-in
    for (const auto& [address, resolution] : found) {
        Device device{address.toString(), formatMAC(resolution.hardwareAddress), {}, {}};
        if (isUnusableMAC(device.MAC) || state.isSeen(device.IP)) continue;
        device.LocalHint = state.firstHint(device.IP);
        bool placeholder = device.LocalHint.empty();
        if (placeholder && resolution.confirmedBeforeScan) {
            device.LocalHint = notRecheckedHint(*resolution.confirmedBeforeScan);
            device.Rechecked = false;
            placeholder = false;
        } else if (placeholder) {
            device.LocalHint = kArpOnlyHint;
        }
        devices.emplace_back(std::move(device), placeholder);
    }
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (auto i = next.fetch_add(1); i < devices.size(); i = next.fetch_add(1)) {
            auto& [device, placeholder] = devices[i];
            device.Hostname = lookupPTRName(ctx, *Ipv4::parse(device.IP), kNameTimeout);
            state.addDevice(std::move(device), placeholder);
        }
    };
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < std::min<std::size_t>(devices.size(), nameConcurrency); ++i) workers.emplace_back(worker);
}

void reportArpAnswers(const Context& ctx, const ArpWitness& witness, ScanState& state) {
    std::vector<std::pair<Ipv4, platform::Resolution>> found;
    for (const auto& [address, hardwareAddress] : witness.answered()) found.emplace_back(address, hardwareAddress);
    reportSilent(ctx, found, state);
}

// Hands the witness every host not reported yet that answers when asked
// after its entry from before the scan; returns those that nothing could
// check again.
std::vector<std::pair<Ipv4, platform::Resolution>> confirmKnownSilent(const Context& ctx,
                                                                       const sendARPResolver& resolver,
                                                                       const std::vector<Ipv4>& hosts,
                                                                       ArpWitness& witness, ScanState& state) {
    std::vector<Ipv4> silent;
    for (const auto host : hosts) {
        if (!state.isSeen(host.toString())) silent.push_back(host);
    }
    std::mutex uncheckedLock;
    std::vector<std::pair<Ipv4, platform::Resolution>> unchecked;
    resolver.confirmKnown(ctx, silent, [&](Ipv4 address, const platform::Resolution& found) {
        if (!found.confirmedBeforeScan) {
            return witness.report(address, platform::NeighbourNews::Answered, found.hardwareAddress);
        }
        std::lock_guard guard(uncheckedLock);
        unchecked.emplace_back(address, found);
    });
    return unchecked;
}

}  // namespace

ScanOption WithSubnet(LocalSubnet subnet) {
    return [subnet = std::move(subnet)](scanConfig& config) { config.subnet = subnet; };
}

std::optional<std::string> sendARPResolver::lookup(const Context& ctx, std::string_view ip) const {
    return find(ctx, ip, false);
}

std::optional<std::string> sendARPResolver::lookupAnswered(const Context& ctx, std::string_view ip) const {
    return find(ctx, ip, true);
}

std::optional<std::string> sendARPResolver::find(const Context& ctx, std::string_view ip, bool answered) const {
    if (ctx.done()) return std::nullopt;
    const auto address = Ipv4::parse(ip);
    if (!address) return std::nullopt;
    if (answered) {
        const auto mac = arp_.resolveAnswered(ctx, *address);
        return mac ? std::optional(formatMAC(*mac)) : std::nullopt;
    }
    const auto found = arp_.resolve(ctx, *address);
    return found ? std::optional(formatMAC(found->hardwareAddress)) : std::nullopt;
}

std::expected<void, Error> ScanStream(const Context& ctx, const ProgressCallback& on,
                                      const std::vector<ScanOption>& options) {
    const auto startedAt = std::chrono::system_clock::now();
    const auto startedTick = std::chrono::steady_clock::now();
    scanConfig config;
    for (const auto& option : options) option(config);

    LocalSubnet subnet;
    if (config.subnet) {
        subnet = *config.subnet;
        if (auto onLink = checkOnLocalLink(subnet); !onLink) return std::unexpected(onLink.error());
    } else {
        auto detected = DetectLocalSubnet();
        if (!detected) return std::unexpected(detected.error());
        subnet = std::move(*detected);
    }

    const auto hosts = subnet.Hosts();
    ScanState state(on, static_cast<int>(hosts.size()));

    // The browsers hand over their hints only when their whole browse is over;
    // devices reported before then learn them from an update event.
    std::jthread mdnsBrowser([&] {
        for (const auto& hint : BrowseMDNS(ctx, kBrowseTimeout, subnet.Interface)) state.addHint(hint.IP, bestMDNSHint(hint));
        state.reportBetterHints();
    });
    std::jthread ssdpBrowser([&] {
        for (const auto& hint : BrowseSSDP(ctx, kBrowseTimeout, subnet.Interface)) state.addHint(hint.IP, bestSSDPHint(hint));
        state.reportBetterHints();
    });

    if (auto self = deviceForLocalSubnet(subnet)) state.addDevice(*self);

    const sendARPResolver resolver(subnet.Interface);
    // What the kernel learns from the sweep's own packets: a host that
    // answers ARP is there even when its echo reply never comes.
    ArpWitness witness(hosts);
    auto watch =
        resolver.watch(ctx, [&](Ipv4 address, platform::NeighbourNews news, const platform::HardwareAddress& mac) {
            witness.report(address, news, mac);
        });
    auto onAlive = [&](Ipv4 host, int ttl) {
        const auto ip = host.toString();
        const auto mac = resolver.lookupAnswered(ctx, ip);
        if (!mac || isUnusableMAC(*mac)) return;
        auto hint = state.firstHint(ip);
        const bool guessed = hint.empty();
        if (guessed) hint = ttlOSHint(ttl);
        auto name = lookupPTRName(ctx, host, kNameTimeout);
        state.addDevice(Device{ip, *mac, std::move(name), std::move(hint)}, guessed);
    };
    std::once_flag tableRead;
    auto worthAsking = [&](Ipv4 host) {
        // The kernel reports when a resolution ends, not when it starts: a
        // full read shows which addresses it is still asking for.
        std::call_once(tableRead, [&] { resolver.readTable(ctx); });
        return witness.worthAsking(host);
    };
    const auto swept =
        SweepAliveStream(ctx, hosts, onAlive, [&] { state.probeTurnDone(); }, subnet.Interface, worthAsking);
    if (!swept) return std::unexpected(swept.error());
    // A silent host the kernel knew before the scan left no news in the
    // table: only asking tells whether it is still there.
    std::vector<std::pair<Ipv4, platform::Resolution>> unchecked;
    std::jthread knownAsked([&] { unchecked = confirmKnownSilent(ctx, resolver, hosts, witness, state); });
    // While the browsers still run, then once more for the answers the kernel
    // got meanwhile (retries of lost ARP replies).
    reportArpAnswers(ctx, witness, state);
    mdnsBrowser.join();
    ssdpBrowser.join();
    knownAsked.join();
    reportArpAnswers(ctx, witness, state);
    // Answers of this scan first: an entry confirmed meanwhile is no longer
    // one nothing checked.
    reportSilent(ctx, unchecked, state);
    watch = {};
    // A device reported while a browser handed over its answers.
    state.reportBetterHints();

    Progress final;
    final.Done = true;
    final.Total = final.Completed = static_cast<int>(hosts.size());
    final.Result = Result{subnet, state.takeDevices(), startedAt, std::chrono::steady_clock::now() - startedTick};
    on(final);
    return {};
}

}  // namespace qv::discover
