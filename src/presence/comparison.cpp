/*
 * Decides, for a new scan, which saved scans belong to the same network and what has changed
 * against them. Both functions pick the newest matching scan by its Time, not by its position.
 * compare also records, for each MAC, the newest time any matching scan saw it. It sorts unseen
 * MACs into randomised and other ones, then lists the newest scan's devices that are now absent.
 */
#include "presence/comparison.h"

#include "presence/mac_key.h"
#include "presence/network_identity.h"

namespace qv::presence {

namespace {

bool isRandomized(const history::Device& device) { return device.Randomized || isRandomizedMac(device.MAC); }

// Devices whose MAC does not parse are left out, and duplicates collapse in the set.
std::set<std::string> macsOf(const history::Entry& entry) {
    std::set<std::string> macs;
    for (const auto& device : entry.Devices) {
        if (auto key = macKey(device.MAC); !key.empty()) macs.insert(std::move(key));
    }
    return macs;
}

}  // namespace

std::optional<std::size_t> unchangedScan(const history::Entry& current,
                                         std::span<const history::Entry> earlierNewestFirst) {
    const NetworkIdentity network = identityOf(current);
    std::optional<std::size_t> newest;
    for (std::size_t i = 0; i < earlierNewestFirst.size(); ++i) {
        if (!sameNetwork(network, identityOf(earlierNewestFirst[i]))) continue;
        if (!newest || earlierNewestFirst[i].Time > earlierNewestFirst[*newest].Time) newest = i;
    }
    // A stopped scan on either side did not cover every address, so it cannot prove a repeat.
    if (!newest || current.Stopped || earlierNewestFirst[*newest].Stopped) return std::nullopt;
    if (macsOf(earlierNewestFirst[*newest]) != macsOf(current)) return std::nullopt;
    return newest;
}

Comparison compare(const history::Entry& current, std::span<const history::Entry> earlierNewestFirst) {
    Comparison result;
    const NetworkIdentity network = identityOf(current);
    const history::Entry* newest = nullptr;
    for (const auto& earlier : earlierNewestFirst) {
        if (!sameNetwork(network, identityOf(earlier))) continue;
        // By time rather than by place, so that an edited history's order
        // cannot make an older scan the baseline.
        if (!newest || earlier.Time > newest->Time) newest = &earlier;
        for (const auto& mac : macsOf(earlier)) {
            auto [seen, added] = result.LastSeen.emplace(mac, earlier.Time);
            if (!added && earlier.Time > seen->second) seen->second = earlier.Time;
        }
    }
    if (!newest) return result;
    result.FirstScan = false;
    result.Since = newest->Time;

    for (const auto& device : current.Devices) {
        auto key = macKey(device.MAC);
        // A MAC seen in any earlier scan of the network is not new, even when the newest scan
        // lacked it.
        if (key.empty() || result.LastSeen.contains(key)) continue;
        (isRandomized(device) ? result.NewPrivate : result.New).insert(std::move(key));
    }
    if (current.Stopped) return result;
    const auto present = macsOf(current);
    std::set<std::string> listed;
    for (const auto& device : newest->Devices) {
        auto key = macKey(device.MAC);
        // listed keeps a MAC that the newest scan holds twice from being reported missing twice.
        if (key.empty() || present.contains(key) || !listed.insert(key).second) continue;
        result.Missing.push_back(device);
    }
    return result;
}

}  // namespace qv::presence
