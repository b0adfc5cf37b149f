// Runs inside the LAN lab's scanner namespace (see tests/lab), against its real
// peers: hosts answering ping with several TTLs, hosts that drop ICMP, PTR
// names from the lab's DNS server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "discover/ping.h"
#include "discover/scan.h"

namespace qv::discover {

// Readable failure messages.
void PrintTo(const Device& d, std::ostream* out) {
    *out << "{" << d.IP << ", " << d.MAC << ", " << d.Hostname << ", " << d.LocalHint << "}";
}

namespace {

using namespace std::chrono_literals;

struct LabHost {
    std::string mac, name;
    bool answersPing = true;
    int ttl = 64;
};

struct Lab {
    std::string interface, cidr, scannerIP, scannerMAC;
    std::map<std::string, LabHost> hosts;
};

const Lab& lab() {
    static const Lab loaded = [] {
        const char* path = std::getenv("QV_LAB_TRUTH");
        if (path == nullptr) throw std::runtime_error("QV_LAB_TRUTH is not set: run through the lab");
        auto truth = nlohmann::json::parse(std::ifstream(path));
        Lab lab{truth["scanner"]["interface"], truth["cidr"], truth["scanner"]["ip"], truth["scanner"]["mac"], {}};
        for (const auto& h : truth["hosts"]) {
            std::string name = h["name"].is_null() ? "" : h["name"].get<std::string>();
            lab.hosts[h["ip"]] = {h["mac"], name, h["answers_ping"], h["ttl"]};
        }
        return lab;
    }();
    return loaded;
}

// Everything one scan sent, checked for the event-order rules as it arrives.
struct Recording {
    std::mutex lock;
    std::vector<Device> devices;
    std::vector<Device> updates;
    bool updateBeforeDevice = false;
    int countEvents = 0;
    int countEventsAtTotal = 0;
    int finals = 0;
    bool eventAfterFinal = false;
    Result result;
    int total = -1;

    ProgressCallback callback() {
        return [this](const Progress& event) {
            std::lock_guard guard(lock);
            if (finals > 0) eventAfterFinal = true;
            total = event.Total;
            if (event.Done) {
                ++finals;
                result = event.Result;
                EXPECT_EQ(event.Completed, event.Total);
            } else if (event.Update) {
                const auto reported = std::ranges::find(devices, event.Device.IP, &Device::IP);
                if (reported == devices.end()) updateBeforeDevice = true;
                updates.push_back(event.Device);
            } else if (event.Device.IP.empty()) {
                ++countEvents;
                countEventsAtTotal += event.Completed == event.Total;
                EXPECT_LE(event.Completed, event.Total);
            } else {
                devices.push_back(event.Device);
            }
        };
    }
};

LocalSubnet labSubnet(const std::string& cidr) {
    auto subnet = DetectLocalSubnet();
    EXPECT_TRUE(subnet) << subnet.error().message();
    auto prefix = parseCIDR(cidr);
    subnet->CIDR = {prefix->address, prefix->prefixLength};
    return *subnet;
}

TEST(ScanLab, DetectsTheLabSubnet) {
    auto subnet = DetectLocalSubnet();
    ASSERT_TRUE(subnet) << subnet.error().message();
    EXPECT_EQ(subnet->Interface, lab().interface);
    EXPECT_EQ(subnet->cidrText(), lab().cidr);
    EXPECT_EQ(deviceForLocalSubnet(*subnet)->MAC, lab().scannerMAC);
}

// QV_LAB_SCAN_CIDR narrows the scan to part of the lab (the ping command
// path starts a process per address, too many for a loaded test machine).
TEST(ScanLab, FindsEveryPingAnsweringHostWithItsMACNameAndTTLGuess) {
    const char* narrowed = std::getenv("QV_LAB_SCAN_CIDR");
    const auto subnet = labSubnet(narrowed != nullptr ? narrowed : lab().cidr);
    const auto hosts = subnet.Hosts();
    auto inRange = [&](const std::string& ip) {
        return std::find(hosts.begin(), hosts.end(), *Ipv4::parse(ip)) != hosts.end();
    };

    Recording rec;
    ASSERT_TRUE(ScanStream(Context().withTimeout(90s), rec.callback(), {WithSubnet(subnet)}));

    EXPECT_EQ(rec.finals, 1);
    EXPECT_FALSE(rec.eventAfterFinal);
    EXPECT_EQ(rec.total, static_cast<int>(hosts.size()));
    EXPECT_EQ(rec.countEvents, rec.total);
    EXPECT_EQ(rec.countEventsAtTotal, 1);  // progress reaches the total once, with the last probe
    ASSERT_FALSE(rec.devices.empty());
    EXPECT_EQ(rec.devices.front(), (Device{lab().scannerIP, lab().scannerMAC, "", "This device"}));
    // The same devices; the order may differ, since events are sent after the
    // devices lock is released.
    auto byAddress = [](std::vector<Device> list) {
        std::ranges::sort(list, {}, &Device::IP);
        return list;
    };
    // The final result carries the hints that updates brought.
    EXPECT_FALSE(rec.updateBeforeDevice);
    std::map<std::string, std::string> updatedHints;
    for (const auto& u : rec.updates) EXPECT_TRUE(updatedHints.emplace(u.IP, u.LocalHint).second) << u.IP << " updated twice";
    auto updated = rec.devices;
    for (auto& d : updated) {
        if (updatedHints.contains(d.IP)) d.LocalHint = updatedHints[d.IP];
    }
    EXPECT_EQ(byAddress(rec.result.Devices), byAddress(updated));
    EXPECT_EQ(rec.result.Subnet.cidrText(), subnet.cidrText());

    std::map<std::string, Device> byIP;
    for (const auto& d : rec.devices) EXPECT_TRUE(byIP.emplace(d.IP, d).second) << d.IP << " reported twice";
    std::size_t expected = 1, silent = 0;
    for (const auto& [ip, host] : lab().hosts) {
        if (!inRange(ip)) continue;
        expected += host.answersPing;
        if (!host.answersPing) {
            // Found through the ARP answer that the sweep's own request drew,
            // unless the scanner's table held a stale entry for it (which the
            // kernel checks only after 5 s); neighbour_witness_lab starts
            // from an empty table and requires them.
            ++silent;
            if (byIP.contains(ip)) {
                EXPECT_EQ(byIP[ip].MAC, host.mac) << ip;
                // Without privileges, an entry still REACHABLE from the lab
                // test before cannot be checked: reported, marked so.
                if (byIP[ip].Rechecked) EXPECT_EQ(byIP[ip].LocalHint, kArpOnlyHint) << ip;
                else EXPECT_TRUE(byIP[ip].LocalHint.starts_with("Not re-checked: last seen ")) << ip;
            }
            continue;
        }
        if (!byIP.contains(ip)) {
            ADD_FAILURE() << ip << " answers ping but was not reported";
            continue;
        }
        const auto& d = byIP[ip];
        EXPECT_EQ(d.MAC, host.mac) << ip;
        EXPECT_EQ(d.Hostname, host.name) << ip;
        // The lab's hosts answer within milliseconds, long before the 3 s
        // browse hands over its hints, so each carries the TTL guess and what
        // a browser heard comes as an update. A host whose MAC read waited
        // out the kernel's check of a stale entry (about 5 s as a normal
        // user) is reported after the browse, with the browser's hint at once.
        if (d.LocalHint == ttlOSHint(host.ttl)) {
            if (updatedHints.contains(ip)) {
                EXPECT_NE(updatedHints[ip], d.LocalHint) << ip;
            }
        } else {
            EXPECT_FALSE(updatedHints.contains(ip)) << ip;
            EXPECT_NE(d.LocalHint, kArpOnlyHint) << ip;
            EXPECT_FALSE(d.LocalHint.empty()) << ip;
        }
    }
    EXPECT_GE(byIP.size(), expected);
    EXPECT_LE(byIP.size(), expected + silent);
    // The smart display at .13 announces its friendly name over mDNS.
    if (inRange("10.77.0.13")) {
        const auto hub = std::ranges::find(rec.result.Devices, std::string("10.77.0.13"), &Device::IP);
        ASSERT_NE(hub, rec.result.Devices.end());
        EXPECT_EQ(hub->LocalHint, "Living Room");
    }
}

TEST(ScanLab, ACancelledScanStillReportsThisDeviceAndTheFinalEvent) {
    Context ended;
    ended.cancel();
    Recording rec;
    ASSERT_TRUE(ScanStream(ended, rec.callback()));
    ASSERT_EQ(rec.devices.size(), 1u);
    EXPECT_EQ(rec.devices[0].LocalHint, "This device");
    EXPECT_EQ(rec.finals, 1);
    EXPECT_EQ(rec.countEvents, 254);
    EXPECT_FALSE(rec.eventAfterFinal);
}

// Cut within the first round's echo wait, after the ARP answers to its
// requests are in: a deadline keeps the ping-silent hosts already witnessed,
// a stop drops them. Needs root to empty the neighbour table, whose stale
// entries would otherwise be checked only after 5 s.
TEST(ScanLab, ADeadlineKeepsTheWitnessedArpAnswersAndAStopDropsThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to flush the neighbour table";
    constexpr auto kCut = 600ms;
    for (const bool stop : {false, true}) {
        ASSERT_EQ(std::system(("ip neigh flush dev " + lab().interface).c_str()), 0);
        Context ctx = stop ? Context() : Context().withTimeout(kCut);
        std::jthread stopper([&] {
            if (stop && !ctx.waitFor(kCut)) ctx.cancel();
        });
        Recording rec;
        ASSERT_TRUE(ScanStream(ctx, rec.callback()));
        EXPECT_EQ(rec.finals, 1);
        for (const auto& [ip, host] : lab().hosts) {
            if (host.answersPing) continue;
            const auto found = std::ranges::find(rec.devices, ip, &Device::IP);
            if (stop) {
                EXPECT_EQ(found, rec.devices.end()) << ip << " reported after a stop";
            } else if (found == rec.devices.end()) {
                ADD_FAILURE() << ip << " answered ARP but was dropped at the deadline";
            } else {
                EXPECT_EQ(found->MAC, host.mac) << ip;
                EXPECT_EQ(found->LocalHint, kArpOnlyHint) << ip;
            }
        }
    }
}

TEST(ScanLab, ASubnetWithoutHostsEndsWithThisDeviceAndTheFinalEvent) {
    Recording rec;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ScanStream(Context(), rec.callback(), {WithSubnet(labSubnet(lab().scannerIP + "/31"))}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2900ms);  // both browsers ran their course
    ASSERT_EQ(rec.devices.size(), 1u);
    EXPECT_EQ(rec.countEvents, 0);
    EXPECT_EQ(rec.total, 0);
    EXPECT_EQ(rec.finals, 1);
}

// Swept through the gateway, such a range would look like an empty network.
TEST(ScanLab, ARangeOffTheInterfacesLinkIsRefusedBeforeAnyEvent) {
    Recording rec;
    const auto scanned = ScanStream(Context(), rec.callback(), {WithSubnet(labSubnet("10.99.0.0/24"))});
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error().message(),
              "discover: 10.99.0.0/24 is not on the network of interface \"" + lab().interface + "\"");
    EXPECT_EQ(rec.finals + rec.countEvents + static_cast<int>(rec.devices.size()), 0);
}

}  // namespace
}  // namespace qv::discover
