/*
 * Tests the scan history Store, which keeps entries in Preferences under one key, together with
 * its JSON codec. Store holds at most twenty entries, newest first. Stored text that is damaged or
 * of another type reads as whatever entries decode. Before an Add or a Clear replaces such text,
 * the Store writes it to a "history-damaged-" file next to the preferences and logs one line. The
 * codec tests pin the exact compact encoding and the round trip. They also check how decoding
 * tolerates time forms, nulls, unknown and repeated keys. A last test runs Add concurrently from
 * two threads.
 */
#include "history/history.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "history/codec.h"
#include "history/damaged_copy.h"
#include "settings/scratch_dir.h"

namespace qv::history {
namespace {

using namespace std::chrono;

// The extra 500 ns makes every round trip keep sub-microsecond precision.
Timestamp at(int minute) { return Timestamp(sys_days(year(2026) / 12 / 15)) + minutes(minute) + nanoseconds(500); }

Device device(std::string ip, std::string mac = "") {
    Device d;
    d.IP = std::move(ip);
    d.MAC = std::move(mac);
    return d;
}

// With one fixed device, entries differ only by time and by subnet when one is given.
Entry scan(int minute, std::string subnet = "192.168.1.23/24") {
    Entry e;
    e.Time = at(minute);
    e.Subnet = std::move(subnet);
    e.Devices.push_back(device("192.168.1.1", "aa:bb:cc:00:11:22"));
    return e;
}

// Members initialise in declaration order, so dir_ exists before prefs_ opens p.json in it, and
// prefs_ exists before store_ takes it. Tests reach the raw stored text through prefs_.
class HistoryTest : public ::testing::Test {
protected:
    settings::testing::ScratchDir dir_;
    std::shared_ptr<settings::Preferences> prefs_ = settings::Preferences::Open(dir_.path() / "p.json").value();
    Store store_{prefs_};
};

// Minutes 0 to 20 are added, and the 21st add drops minute 0, so minute 20 comes first and minute
// 1 last. Clear removes the key rather than storing an empty list.
TEST_F(HistoryTest, KeepsTheNewestTwentyNewestFirst) {
    EXPECT_TRUE(store_.All().empty());
    for (int i = 0; i < 21; ++i) ASSERT_TRUE(store_.Add(scan(i)));
    const auto all = store_.All();
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all.front().Time, at(20));
    EXPECT_EQ(all.back().Time, at(1));

    ASSERT_TRUE(store_.Clear());
    EXPECT_TRUE(store_.All().empty());
    EXPECT_FALSE(prefs_->Has("quorvalan.scanHistory"));
}

// The tests treat the last name in this sorted order as the copy just written.
std::vector<std::filesystem::path> damagedCopies(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> copies;
    for (const auto& file : std::filesystem::directory_iterator(folder))
        if (file.path().filename().string().starts_with("history-damaged-")) copies.push_back(file.path());
    std::sort(copies.begin(), copies.end());
    return copies;
}

// A damaged entry (a hand edit, another version, a bug) costs only itself:
// the others read and stay, and the text that held it is kept aside before
// the next save replaces it.
TEST_F(HistoryTest, DamagedEntryCostsOnlyItselfAndItsTextIsKeptAside) {
    // goodFirst drops the outer brackets of this two-entry array, so the cases can splice good
    // entries next to bad ones.
    const std::string good = encodeEntries({scan(2), scan(1)});
    const std::string goodFirst = good.substr(1, good.size() - 2);  // "{...},{...}"
    // Text that is not an array, or an array whose items are not objects, reads as nothing. A bad
    // time, a mistyped "stopped", a numeric ip or a non-array "devices" drops only its own entry.
    const struct {
        std::string stored;
        std::vector<Entry> readable;
    } cases[] = {
        {"not json", {}},
        {"{}", {}},
        {"[1]", {}},
        {"[" + goodFirst + R"j(,{"time":"yesterday"}])j", {scan(2), scan(1)}},
        {R"j([{"stopped":"yes"},)j" + goodFirst + "]", {scan(2), scan(1)}},
        {"[" + goodFirst.substr(0, goodFirst.find("},{") + 1) + R"j(,{"devices":[{"ip":1}]},{"devices":{}}])j",
         {scan(2)}},
    };
    // Copies build up in the shared folder, one per case, until keptDamagedCopies caps their
    // number.
    int round = 0;
    for (const auto& c : cases) {
        ++round;
        ASSERT_TRUE(prefs_->SetText(historyKey, c.stored));
        EXPECT_EQ(store_.All(), c.readable) << c.stored;
        // Reading leaves the damaged text in place; it is copied aside only when a write replaces
        // it.
        EXPECT_EQ(prefs_->Text(historyKey), c.stored) << "reading changes nothing";

        std::vector<std::string> logged;
        // A fresh Store per round, with its own log, so the log holds only this round's lines.
        Store store(prefs_, [&logged](std::string_view line) { logged.emplace_back(line); });
        ASSERT_TRUE(store.Add(scan(3)));
        auto expected = c.readable;
        // The new scan goes before the entries that still read.
        expected.insert(expected.begin(), scan(3));
        EXPECT_EQ(store.All(), expected) << c.stored;

        const auto copies = damagedCopies(dir_.path());
        ASSERT_EQ(copies.size(), std::min<std::size_t>(round, keptDamagedCopies)) << c.stored;
        EXPECT_EQ(settings::testing::readAll(copies.back()), c.stored);
        ASSERT_EQ(logged.size(), 1u);
        // The single log line carries " history: " and the path of the copy.
        EXPECT_NE(logged[0].find(" history: "), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find(copies.back().string()), std::string::npos) << logged[0];

        // A whole value is replaced without a copy.
        ASSERT_TRUE(store.Add(scan(4)));
        // The first Add stored whole text, so the second Add neither copies nor logs.
        EXPECT_EQ(damagedCopies(dir_.path()), copies);
        EXPECT_EQ(logged.size(), 1u);
    }
}

// A stored value of another type (a hand edit, another program) reads as no
// history, yet it is kept aside like damaged text before a save or a clear
// replaces it.
TEST(HistoryStore, ValueOfAnotherTypeIsKeptAsideBeforeItIsReplaced) {
    // The values are written raw into p.json, so the key holds a number, a bool, an array or an
    // object instead of text. Even the array, which would decode as one entry if stored as text,
    // reads as no history.
    const std::string values[] = {"42", "true", R"j([{"subnet":"10.0.0.0/24"}])j", R"j({"devices":[]})j"};
    for (const auto& value : values) {
        for (const bool clearing : {false, true}) {
            SCOPED_TRACE(value + (clearing ? " (clear)" : " (add)"));
            // A fresh folder per run, so exactly one copy is expected.
            settings::testing::ScratchDir dir;
            settings::testing::writeAll(dir.path() / "p.json", R"j({"quorvalan.scanHistory":)j" + value + "}");
            const auto prefs = settings::Preferences::Open(dir.path() / "p.json").value();
            std::vector<std::string> logged;
            Store store(prefs, [&logged](std::string_view line) { logged.emplace_back(line); });
            EXPECT_TRUE(store.All().empty());

            ASSERT_TRUE(clearing ? store.Clear() : store.Add(scan(3)));
            EXPECT_EQ(store.All().size(), clearing ? 0u : 1u);
            const auto copies = damagedCopies(dir.path());
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(settings::testing::readAll(copies[0]), value);
            EXPECT_EQ(logged.size(), 1u);
        }
    }
}

// Clearing removes the entries that did not read too, so their text is kept
// aside first, as a save does; a whole or empty history leaves no copy.
TEST_F(HistoryTest, ClearingKeepsADamagedHistoryAside) {
    // damaged drops the closing bracket and appends an entry whose time does not parse.
    const std::string good = encodeEntries({scan(1)});
    const std::string damaged = good.substr(0, good.size() - 1) + R"j(,{"time":"yesterday"}])j";
    const struct {
        std::string stored;
        bool copied;
    } cases[] = {{"", false}, {good, false}, {damaged, true}, {"not json", true}};
    for (const auto& c : cases) {
        if (!c.stored.empty()) {
            ASSERT_TRUE(prefs_->SetText(historyKey, c.stored));
        }
        // Copies from earlier cases stay in the folder, so only the growth is counted.
        const auto before = damagedCopies(dir_.path());
        std::vector<std::string> logged;
        Store store(prefs_, [&logged](std::string_view line) { logged.emplace_back(line); });
        ASSERT_TRUE(store.Clear()) << c.stored;
        // The key goes away in every case, whether or not the history was damaged.
        EXPECT_FALSE(prefs_->Has(historyKey)) << c.stored;
        const auto copies = damagedCopies(dir_.path());
        EXPECT_EQ(copies.size(), before.size() + (c.copied ? 1 : 0)) << c.stored;
        EXPECT_EQ(logged.size(), c.copied ? 1u : 0u) << c.stored;
        if (c.copied) {
            EXPECT_EQ(settings::testing::readAll(copies.back()), c.stored);
        }
    }
}

// The copy and the removal fail alike when the preference file's folder is
// gone; nothing changes and the error says what was not done.
TEST_F(HistoryTest, ClearingThatCannotKeepTheCopyOrRemoveFailsAndChangesNothing) {
    const std::string good = encodeEntries({scan(1)});
    for (const std::string& stored : {good, std::string("not json")}) {
        ASSERT_TRUE(prefs_->SetText(historyKey, stored));
        // A plain file now sits where the folder was, so writing the copy fails and so does
        // rewriting the preferences.
        std::filesystem::remove_all(dir_.path());
        settings::testing::writeAll(dir_.path(), "a file where the folder was");
        auto cleared = Store(prefs_, [](std::string_view) {}).Clear();
        ASSERT_FALSE(cleared) << stored;
        EXPECT_TRUE(cleared.error().message().starts_with("history: the scan history was not cleared: "))
            << cleared.error().message();
        // The stored text is unchanged, whole or damaged.
        EXPECT_EQ(prefs_->Text(historyKey), stored);
        // Puts an empty folder back for the next round.
        std::filesystem::remove(dir_.path());
        std::filesystem::create_directory(dir_.path());
    }
}

TEST(HistoryCodec, WritesCompactJSONWithoutEmptyValues) {
    Entry plain = scan(0);
    Entry full = scan(1, "10.0.0.5/8");
    full.Network = "Home \"5G\"";
    full.Stopped = true;
    // Each pair of flags differs in some device, so no two can be swapped unseen.
    full.Devices = {{"10.0.0.1", "02:00:00:00:00:01", "nas.local", "", true, "Acme <Inc>", "Maybe Co",
                     "computer (high)", "virtualized: kvm", true, false, false, "why"},
                    {"10.0.0.2", "02:00:00:00:00:02", "", "", false, "", "", "", "", true, false, true, ""},
                    {"10.0.0.3", "02:00:00:00:00:03", "", "", true, "", "", "", "", false, true, false, ""}};
    // plain has no network and is not stopped, so neither key appears in its encoding.
    const std::string text = encodeEntries({full, plain});
    const std::string expected =
        R"j([{"time":")j" + formatRFC3339Local(full.Time) +
        R"j(","subnet":"10.0.0.5/8","network":"Home \"5G\"","stopped":true,"devices":[{"ip":"10.0.0.1",)j"
        R"j("mac":"02:00:00:00:00:01","hostname":"nas.local","enriched":true,"organization":"Acme \u003cInc\u003e",)j"
        R"j("possible_organization":"Maybe Co","device_label":"computer (high)","notes":"virtualized: kvm",)j"
        R"j("randomized":true,"explanation":"why"},{"ip":"10.0.0.2","mac":"02:00:00:00:00:02","enriched":false,)j"
        R"j("randomized":true,"virtualized":true},{"ip":"10.0.0.3","mac":"02:00:00:00:00:03","enriched":true,)j"
        R"j("vendor_known":true}]},)j"
        R"j({"time":")j" + formatRFC3339Local(plain.Time) +
        R"j(","subnet":"192.168.1.23/24","devices":[{"ip":"192.168.1.1","mac":"aa:bb:cc:00:11:22","enriched":false}]}])j";
    EXPECT_EQ(text, expected);
    const auto decoded = decodeEntries(text);
    EXPECT_TRUE(decoded.whole);
    EXPECT_EQ(decoded.entries, (std::vector<Entry>{full, plain}));
}

// The gateway's MAC is written only when known (after the network name), so
// files without it stay byte for byte as they were.
TEST(HistoryCodec, GatewayMACIsWrittenOnlyWhenKnownAndReadBack) {
    Entry entry = scan(0);
    entry.Network = "Home";
    const std::string without = encodeEntries({entry});
    EXPECT_EQ(without.find("gateway_mac"), std::string::npos);
    entry.GatewayMAC = "aa:bb:cc:00:00:01";
    const std::string with = encodeEntries({entry});
    EXPECT_NE(with.find(R"j("network":"Home","gateway_mac":"aa:bb:cc:00:00:01","devices":)j"), std::string::npos)
        << with;
    const auto decoded = decodeEntries(with);
    EXPECT_TRUE(decoded.whole);
    EXPECT_EQ(decoded.entries, std::vector<Entry>{entry});
    // A number where text belongs makes the decode not whole, while null reads as empty.
    EXPECT_FALSE(decodeEntries(R"j([{"subnet":"x","gateway_mac":7}])j").whole);
}

// Likewise a device's hint: after its host name, and only when it has one.
TEST(HistoryCodec, LocalHintIsWrittenOnlyWhenKnownAndReadBack) {
    Entry entry = scan(0);
    entry.Devices.push_back(device("192.168.1.25", "f4:f5:d8:3e:60:25"));
    entry.Devices.back().Hostname = "speaker.lan";
    entry.Devices.back().LocalHint = "Bedroom Speaker";
    const std::string text = encodeEntries({entry});
    // The first device has no host name and no hint, so neither key appears for it.
    EXPECT_NE(text.find(R"j({"ip":"192.168.1.1","mac":"aa:bb:cc:00:11:22","enriched":false})j"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"j("hostname":"speaker.lan","local_hint":"Bedroom Speaker","enriched":false)j"),
              std::string::npos)
        << text;
    const auto decoded = decodeEntries(text);
    EXPECT_TRUE(decoded.whole);
    EXPECT_EQ(decoded.entries, std::vector<Entry>{entry});
    EXPECT_FALSE(decodeEntries(R"j([{"subnet":"x","devices":[{"ip":"1","local_hint":[]}]}])j").whole);
}

// A lowercase "t", an offset, nulls and unknown keys are all accepted. 01:00 at +01:00 is 00:00
// UTC, and .0000005 s adds 500 ns, which gives at(0).
TEST(HistoryCodec, ReadsAnyTimeFormNullsAndUnknownKeys) {
    const auto decoded = decodeEntries(
        R"j([{"time":"2026-12-15t01:00:00.0000005+01:00","subnet":"10.0.0.0/24","network":null,"extra":[1],)j"
        R"j("devices":[{"ip":"10.0.0.2","hostname":null,"future":true}]},{"subnet":"x"}])j");
    EXPECT_TRUE(decoded.whole);
    ASSERT_EQ(decoded.entries.size(), 2u);
    EXPECT_EQ(decoded.entries[0].Time, at(0));
    EXPECT_EQ(decoded.entries[0].Network, "");
    EXPECT_EQ(decoded.entries[0].Devices, std::vector<Device>{device("10.0.0.2")});
    // An entry with only a subnet reads whole, with no devices.
    EXPECT_TRUE(decoded.entries[1].Devices.empty());
}

// As a hand edit may leave it: a repeated key counts with its last value, and
// unknown values of any depth are passed over.
TEST(HistoryCodec, RepeatedKeysCountOnceAndUnknownValuesAreSkipped) {
    const auto decoded = decodeEntries(
        R"j([{"devices":"none","subnet":7,"extra":{"a":[{"b":{"devices":1}},[]]},"subnet":"10.0.0.0/24",)j"
        R"j("devices":[{"ip":1,"ip":"10.0.0.2","mac":["x"],"mac":null}],"time":"bad","time":null}])j");
    EXPECT_TRUE(decoded.whole);
    ASSERT_EQ(decoded.entries.size(), 1u);
    EXPECT_EQ(decoded.entries[0].Subnet, "10.0.0.0/24");
    EXPECT_EQ(decoded.entries[0].Devices, std::vector<Device>{device("10.0.0.2")});
}

// The threads add minutes 0 to 4 and 10 to 14. Ten entries, under the cap of twenty, show that no
// add overwrote the other's.
TEST_F(HistoryTest, OverlappingAddsKeepEachOther) {
    std::vector<std::thread> adders;
    for (int t = 0; t < 2; ++t)
        adders.emplace_back([this, t] {
            for (int i = 0; i < 5; ++i) ASSERT_TRUE(store_.Add(scan(t * 10 + i)));
        });
    for (auto& adder : adders) adder.join();
    EXPECT_EQ(store_.All().size(), 10u);
}

}  // namespace
}  // namespace qv::history
