/*
 * Follows devices across scan passes by their MAC key and reports a device when it is first seen,
 * when it has been absent long enough to count as gone, and when it returns. Tracker::pass updates
 * the shared device map from one pass's sightings; the first pass only sets the baseline and
 * reports nothing as new. toJson and fromJson carry that map and the baseline flag as version 1
 * JSON, and fromJson rejects any entry that would not round-trip.
 */
#include "presence/tracker.h"

#include <algorithm>
#include <chrono>
#include <set>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "base/quote.h"
#include "presence/mac_key.h"

namespace qv::presence {

std::string_view changeName(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::New: return "new";
    case ChangeKind::Gone: return "gone";
    case ChangeKind::Back: return "back";
    }
    // Reached only for a value outside the enum; it reads as new.
    return "new";
}

namespace {

Change changeOf(ChangeKind kind, Timestamp time, const std::string& mac, const TrackedDevice& device) {
    return {kind, time, device.IP, mac, device.Vendor, isRandomizedMac(mac)};
}

}  // namespace

std::vector<Change> Tracker::pass(Timestamp time, const std::vector<Sighting>& seen, bool complete) {
    std::vector<Change> changes;
    std::set<std::string> present;
    std::vector<const Sighting*> withoutMAC;
    for (const Sighting& sighting : seen) {
        auto key = macKey(sighting.MAC);
        if (key.empty()) {
            withoutMAC.push_back(&sighting);
            continue;
        }
        // A MAC sighted twice in one pass counts once.
        if (!present.insert(key).second) continue;
        auto [it, added] = devices_.try_emplace(key);
        TrackedDevice& device = it->second;
        // Only a device already tracked and marked gone is back, so a new device is never both new
        // and back.
        const bool back = !added && device.Gone;
        device.IP = sighting.IP;
        // An empty vendor keeps the one learnt before.
        if (!sighting.Vendor.empty()) device.Vendor = sighting.Vendor;
        device.LastSeen = time;
        device.Missed = 0;
        device.Gone = false;
        // Before the baseline is set, devices are recorded silently.
        if (!baselineSet_) continue;
        if (added) changes.push_back(changeOf(ChangeKind::New, time, key, device));
        if (back) changes.push_back(changeOf(ChangeKind::Back, time, key, device));
    }
    // A host that answered but whose MAC did not read is the device last
    // seen at that address, unless a MAC sighting claimed it already; one
    // that had gone is not called back on so little.
    for (const Sighting* sighting : withoutMAC) {
        for (auto& [mac, device] : devices_) {
            if (device.Gone || device.IP != sighting->IP || present.contains(mac)) continue;
            present.insert(mac);
            device.LastSeen = time;
            device.Missed = 0;
            // Only the first matching device in the map's order takes the sighting.
            break;
        }
    }
    baselineSet_ = true;
    // An incomplete pass cannot show absence, so no miss is counted.
    if (!complete) return changes;
    for (auto& [mac, device] : devices_) {
        if (device.Gone || present.contains(mac)) continue;
        // A device must be missed by missesUntilGone complete passes in a row (Missed resets on
        // every sighting) before it is reported gone, and it is reported once.
        if (++device.Missed < missesUntilGone) continue;
        device.Gone = true;
        changes.push_back(changeOf(ChangeKind::Gone, time, mac, device));
    }
    return changes;
}

std::string Tracker::toJson() const {
    nlohmann::ordered_json devices = nlohmann::ordered_json::object();
    for (const auto& [mac, device] : devices_) {
        devices[mac] = {{"ip", device.IP},
                        {"vendor", device.Vendor},
                        {"last_seen", formatRFC3339(device.LastSeen, std::chrono::seconds(0))},
                        {"missed", device.Missed},
                        {"gone", device.Gone}};
    }
    const nlohmann::ordered_json state{{"version", 1}, {"baseline", baselineSet_}, {"devices", std::move(devices)}};
    return jsonText(state);
}

namespace {

using nlohmann::json;

std::unexpected<Error> unreadable(std::string_view why) {
    return std::unexpected(Error(fmt::format("presence: the watch state does not read: {}", why)));
}

// The member `key` of `object` when it has the type `is` checks.
const json* member(const json& object, const char* key, bool (json::*is)() const noexcept) {
    const auto found = object.find(key);
    // A missing member and a member of another type both give nullptr.
    if (found == object.end() || !((*found).*is)()) return nullptr;
    return &*found;
}

std::expected<TrackedDevice, Error> deviceFrom(const std::string& mac, const json& value) {
    const auto wrong = [&] { return unreadable(fmt::format("the device {} is not complete", quote(mac))); };
    if (!value.is_object()) return wrong();
    const json* ip = member(value, "ip", &json::is_string);
    const json* vendor = member(value, "vendor", &json::is_string);
    const json* lastSeen = member(value, "last_seen", &json::is_string);
    // is_number_unsigned rejects negative and fractional counts.
    const json* missed = member(value, "missed", &json::is_number_unsigned);
    const json* gone = member(value, "gone", &json::is_boolean);
    if (!ip || !vendor || !lastSeen || !missed || !gone) return wrong();
    auto time = parseRFC3339(lastSeen->get_ref<const std::string&>());
    if (!time) return wrong();
    // Counting stops at the rule's bound, so any larger count means the same.
    const auto count = std::min<std::uint64_t>(missed->get<std::uint64_t>(), missesUntilGone);
    return TrackedDevice{ip->get<std::string>(), vendor->get<std::string>(), *time, static_cast<int>(count),
                         gone->get<bool>()};
}

}  // namespace

std::expected<Tracker, Error> Tracker::fromJson(std::string_view text) {
    // Parsing runs without exceptions: bad text gives a discarded value, which fails the object
    // check.
    const json state = json::parse(text, nullptr, false);
    if (!state.is_object()) return unreadable("not a JSON object");
    const json* version = member(state, "version", &json::is_number_unsigned);
    if (!version || version->get<std::uint64_t>() != 1) return unreadable("not version 1");
    const json* baseline = member(state, "baseline", &json::is_boolean);
    const json* devices = member(state, "devices", &json::is_object);
    if (!baseline || !devices) return unreadable("\"baseline\" or \"devices\" missing");
    Tracker tracker;
    tracker.baselineSet_ = baseline->get<bool>();
    for (const auto& [mac, value] : devices->items()) {
        // Keys must already be in macKey form, so "AA:BB:CC:00:11:22" fails and the map keys match
        // the ones pass builds.
        if (macKey(mac) != mac) return unreadable(fmt::format("{} is not a MAC address", quote(mac)));
        auto device = deviceFrom(mac, value);
        if (!device) return std::unexpected(device.error());
        tracker.devices_.emplace(mac, std::move(*device));
    }
    return tracker;
}

}  // namespace qv::presence
