/*
 * Drives a presence tracker through sequences of scan passes and checks the changes each pass
 * reports, written as text of kind and MAC. The tracker remembers each device by its normalised
 * MAC, with its latest IP, its vendor, when it was last seen and a count of missed passes. The
 * first pass only records a baseline. Later passes report new devices, devices gone after three
 * complete passes in a row without them, and their return. The state is written to JSON and read
 * back, and reading rejects text that breaks its format.
 */
#include "presence/tracker.h"

#include <gtest/gtest.h>

namespace qv::presence {
namespace {

using namespace std::chrono;

// Pass i is stamped 5*i minutes after a fixed midnight, so pass 3 is at minute 15.
Timestamp at(int pass) { return Timestamp(sys_days(year(2026) / 12 / 16)) + minutes(5 * pass); }

// The phone's MAC is written with hyphens and capitals, yet reports show it as a8:00:00:00:00:02,
// so devices are keyed by the normalised form.
const Sighting phone{"192.168.1.2", "A8-00-00-00-00-02", "Acme"};
const Sighting printer{"192.168.1.3", "a8:00:00:00:00:03", "Inky"};
// The first byte 0xda has the 0x02 bit set, so changes about this device carry the private flag.
const Sighting privatePhone{"192.168.1.4", "da:00:00:00:00:04", ""};

std::string kinds(const std::vector<Change>& changes) {
    std::string out;
    // Each change becomes "kind mac;", so an empty string means no changes and the order of
    // changes matters.
    for (const auto& c : changes) out += std::string(changeName(c.Kind)) + " " + c.MAC + ";";
    return out;
}

// Each row is one pass: what it saw, whether it swept every address, and the
// changes it must report.
struct Pass {
    std::vector<Sighting> seen;
    bool complete;
    std::string changes;
};

// Every row runs on one fresh tracker, and the baseline must be set after each pass, including the
// first pass, which reports nothing.
void run(const std::vector<Pass>& passes) {
    Tracker tracker;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const auto changes = tracker.pass(at(static_cast<int>(i)), passes[i].seen, passes[i].complete);
        EXPECT_EQ(kinds(changes), passes[i].changes) << "pass " << i;
        EXPECT_TRUE(tracker.baselineSet());
    }
}

TEST(Tracker, FirstPassSetsTheBaselineAndReportsNothing) {
    run({{{phone, printer}, true, ""}, {{phone, printer, privatePhone}, true, "new da:00:00:00:00:04;"}});
}

TEST(Tracker, GoneOnlyAfterThreeMissedPassesInARowAndBackAfterThat) {
    run({
        {{phone, printer}, true, ""},
        {{phone}, true, ""},
        {{phone, printer}, true, ""},  // one missed pass: still here, no change
        {{phone}, true, ""},
        {{phone}, true, ""},
        {{phone}, true, "gone a8:00:00:00:00:03;"},
        {{phone}, true, ""},  // gone is said once
        {{phone, printer}, true, "back a8:00:00:00:00:03;"},
    });
}

// A pass with complete set to false neither adds nor resets misses: the printer misses passes 1, 4
// and 5 and is gone at 5, while a new device is still reported by an incomplete pass.
TEST(Tracker, IncompletePassesCountNoMisses) {
    run({
        {{phone, printer}, true, ""},
        {{phone}, true, ""},
        {{phone}, false, ""},
        {{phone, privatePhone}, false, "new da:00:00:00:00:04;"},
        {{phone, privatePhone}, true, ""},
        {{phone, privatePhone}, true, "gone a8:00:00:00:00:03;"},
    });
}

// A host that answered without a MAC this time is the device last at its IP.
TEST(Tracker, ASightingWithoutMACKeepsTheDeviceAtThatAddress) {
    const Sighting printerNoMAC{printer.IP, "", ""};
    const Sighting strangerNoMAC{"192.168.1.99", "", ""};
    run({
        {{phone, printer}, true, ""},
        {{phone, printerNoMAC, strangerNoMAC}, true, ""},
        {{phone, printerNoMAC}, true, ""},
        {{phone, printerNoMAC}, true, ""},
        {{phone}, true, ""},
        {{phone}, true, ""},
        {{phone}, true, "gone a8:00:00:00:00:03;"},
    });
}

TEST(Tracker, ChangesCarryTheLatestAddressVendorAndPrivateFlag) {
    Tracker tracker;
    tracker.pass(at(0), {phone});
    // The phone reappears at .20 with no vendor and the private device is new; only the new one is
    // a change, since a move is not reported.
    auto changes = tracker.pass(at(1), {{"192.168.1.20", phone.MAC, ""}, privatePhone});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (Change{ChangeKind::New, at(1), "192.168.1.4", "da:00:00:00:00:04", "", true}));
    for (int i = 2; i < 5; ++i) changes = tracker.pass(at(i), {privatePhone});
    ASSERT_EQ(changes.size(), 1u);
    // Moved to .20 and kept its vendor, which the last sighting did not name.
    EXPECT_EQ(changes[0], (Change{ChangeKind::Gone, at(4), "192.168.1.20", "a8:00:00:00:00:02", "Acme", false}));
}

TEST(TrackerState, SurvivesAWriteAndReadAndGoesOnCounting) {
    Tracker tracker;
    EXPECT_EQ(Tracker::fromJson(tracker.toJson()), tracker);
    tracker.pass(at(0), {phone, printer});
    tracker.pass(at(1), {phone});
    tracker.pass(at(2), {phone});
    auto restored = Tracker::fromJson(tracker.toJson());
    ASSERT_TRUE(restored) << restored.error().message();
    EXPECT_EQ(*restored, tracker);
    EXPECT_EQ(kinds(restored->pass(at(3), {phone})), "gone a8:00:00:00:00:03;");
}

TEST(TrackerState, RefusesWhatItDidNotWrite) {
    const std::string device = R"("ip":"1.2.3.4","vendor":"","last_seen":"2026-12-16T07:00:00Z","missed":0,"gone":false)";
    for (const std::string& text : {
             std::string(""),
             std::string("[]"),
             std::string(R"({"version":2,"baseline":true,"devices":{}})"),
             std::string(R"({"version":1,"devices":{}})"),
             R"({"version":1,"baseline":true,"devices":{"nope":{)" + device + "}}}",
             R"({"version":1,"baseline":true,"devices":{"A8:00:00:00:00:02":{)" + device + "}}}",
             std::string(R"({"version":1,"baseline":true,"devices":{"a8:00:00:00:00:02":{"ip":"1.2.3.4"}}})"),
             std::string(R"({"version":1,"baseline":true,"devices":{"a8:00:00:00:00:02":{"ip":"1.2.3.4","vendor":"",)"
                         R"("last_seen":"2026-12-16T07:00:00Z","missed":-1,"gone":false}}})"),
             std::string(R"({"version":1,"baseline":true,"devices":{"a8:00:00:00:00:02":{"ip":"1.2.3.4","vendor":"",)"
                         R"("last_seen":"yesterday","missed":0,"gone":false}}})"),
         }) {
        const auto state = Tracker::fromJson(text);
        ASSERT_FALSE(state) << text;
        EXPECT_TRUE(state.error().message().starts_with("presence: the watch state does not read: "))
            << state.error().message();
    }
}

}  // namespace
}  // namespace qv::presence
