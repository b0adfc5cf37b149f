/*
 * Tests the scan command's front end. parseScanCommandLine turns flags into options or an error
 * string. subnetOfRange and subnetOfInterface choose a LocalSubnet from the computer's interfaces.
 * ScanPrinter writes devices, progress, late hint updates and a closing summary, either as JSON
 * lines or as an aligned table. The printer writes through two callbacks, one for output and one
 * for errors, so each test captures exactly what would reach each stream. The helpers subnet and
 * ended build ScanEnd values with a fixed 3250 ms duration, which the table prints as 3.3s.
 */
#include "app/scan_cli.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::app {
namespace {

using Args = std::vector<const char*>;

TEST(ScanCommandLine, ParsesFlagsInBothFormsAndRejectsTheRest) {
    // This uses the --flag=value form for the subnet plus two bare switches. The next line covers
    // the separate-argument form.
    auto options = parseScanCommandLine(Args{"--subnet=10.0.0.0/24", "--advanced", "--json"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->subnet, "10.0.0.0/24");
    EXPECT_TRUE(options->advanced && options->json);
    EXPECT_EQ(parseScanCommandLine(Args{"--interface", "eth0"})->interfaceName, "eth0");

    // Each bad command line maps to an exact error string, which is compared word for word.
    const std::pair<Args, const char*> bad[] = {
        {{"--interface"}, "--interface needs an interface name"},
        {{"--interface", "eth0", "--subnet", "10.0.0.0/24"}, "use either --interface or --subnet, not both"},
        {{"--fast"}, "unknown argument \"--fast\""},
    };
    for (const auto& [args, message] : bad) EXPECT_EQ(parseScanCommandLine(args).error(), message);
}

TEST(ScanCommandLine, ARangeIsSeenFromTheInterfaceThatHoldsIt) {
    const discover::LocalSubnet eth0{"eth0", *Ipv4::parse("192.168.1.23"), {2, 0, 0, 0, 0, 1},
                                     {*Ipv4::parse("192.168.1.23"), 24}};
    auto inside = subnetOfRange("192.168.1.0/25", {eth0});
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->Interface, "eth0");
    EXPECT_EQ(inside->cidrText(), "192.168.1.0/25");
    // A /25 has 128 addresses. Leaving out the network and broadcast addresses leaves 126 hosts.
    EXPECT_EQ(inside->Hosts().size(), 126u);
    EXPECT_EQ(inside->LocalMAC, (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 1}));

    // Part of the link without this computer: scanned from it, but not reported.
    auto otherHalf = subnetOfRange("192.168.1.128/25", {eth0});
    ASSERT_TRUE(otherHalf);
    EXPECT_EQ(otherHalf->Interface, "eth0");
    EXPECT_TRUE(otherHalf->LocalMAC.empty());

    // Off every link: refused, not swept through the gateway.
    EXPECT_EQ(subnetOfRange("10.9.0.0/24", {eth0}).error().message(),
              "discover: 10.9.0.0/24 is not on a network of this computer (only a subnet of one of its interfaces "
              "can be scanned)");
    EXPECT_FALSE(subnetOfRange("192.168.0.0/23", {eth0}));  // wider than the link

    // A /8 leaves 32 - 8 = 24 host bits. This range is also off the link, yet the host-range error
    // is the one returned, so the size check takes precedence.
    EXPECT_EQ(subnetOfRange("10.0.0.0/8", {eth0}).error().message(),
              R"(rawscan: "10.0.0.0/8" has an unreasonable host range (24 host bits))");
    // No LocalSubnet carries the name wlan0, so nothing is found.
    EXPECT_FALSE(subnetOfInterface("wlan0", {eth0}));
}

// Builds an eth0 subnet with no local MAC. The same address serves as the interface address and as
// the network address, with the given prefix.
discover::LocalSubnet subnet(const char* address, int prefix) {
    return {"eth0", *Ipv4::parse(address), {}, {*Ipv4::parse(address), prefix}};
}

// deadlinePassed is derived from the counts. It is true whenever fewer addresses were probed than
// the range holds, for example 14800 of 65534.
ScanEnd ended(const char* address, int prefix, std::size_t devices, int probed, int total) {
    return {.subnet = subnet(address, prefix), .devices = devices, .discoveryTime = std::chrono::milliseconds(3250),
            .stopped = false, .deadlinePassed = probed < total, .probed = probed, .total = total, .advanced = {}};
}

TEST(ScanPrinter, WritesJSONLinesAndTheClosingSummary) {
    std::string out, err;
    // The first flag turns on JSON mode. The two lambdas append to out and err.
    ScanPrinter printer(true, false, [&](std::string_view s) { out += s; }, [&](std::string_view s) { err += s; });
    printer.device({"10.0.0.2", "0a:00:00:00:00:02", "nas.lan", "Linux/macOS/Unix (TTL 64)"});
    // In JSON mode progress writes nothing to either stream; err stays empty at the end.
    printer.progress(3, 254);
    // A fifth field of false is printed as "rechecked":false. A device built without that field
    // prints true.
    printer.device({"10.0.0.3", "0a:00:00:00:00:03", "", "Not re-checked: last seen 12 s before this scan", false});
    printer.finish(ended("10.0.0.9", 24, 2, 254, 254));
    // Each device becomes one JSON object per line with fields in the order ip, mac, hostname,
    // local_hint, rechecked. finish appends one object with done:true and the ScanEnd counts.
    EXPECT_EQ(out,
              "{\"ip\":\"10.0.0.2\",\"mac\":\"0a:00:00:00:00:02\",\"hostname\":\"nas.lan\","
              "\"local_hint\":\"Linux/macOS/Unix (TTL 64)\",\"rechecked\":true}\n"
              "{\"ip\":\"10.0.0.3\",\"mac\":\"0a:00:00:00:00:03\",\"hostname\":\"\","
              "\"local_hint\":\"Not re-checked: last seen 12 s before this scan\",\"rechecked\":false}\n"
              "{\"done\":true,\"subnet\":\"10.0.0.9/24\",\"devices\":2,\"duration_ms\":3250,"
              "\"stopped\":false,\"probed\":254,\"total\":254}\n");
    EXPECT_EQ(err, "");
}

// A scan that did not cover its range says so: in the summary for a person,
// in the closing line's counts for a script.
TEST(ScanPrinter, SaysWhenTheSweepWasCutOrHadNothingToSweep) {
    // Renders only the closing text for a given ScanEnd, in table or JSON mode, and throws away
    // anything written to err.
    auto finish = [](bool json, const ScanEnd& end) {
        std::string out;
        ScanPrinter printer(json, false, [&](std::string_view s) { out += s; }, [](std::string_view) {});
        printer.finish(end);
        return out;
    };
    // The normal sweep covered all 65534 addresses, but advanced coverage stopped at 2000. So only
    // the advanced part is reported as cut.
    auto advancedCut = ended("10.1.0.9", 16, 40, 65534, 65534);
    advancedCut.advanced = rawscan::Coverage{2000, 65534};
    auto stopped = ended("10.1.0.9", 16, 3, 900, 65534);
    stopped.stopped = true;
    // A /16 holds 65534 hosts, and counts are printed with thousands separators. A /8 with 0 of 0
    // probed is explained as wider than /16, and a /31 as having no host addresses. A stopped scan
    // shows "(stopped)" in place of the time-limit sentence. A count of 1 uses the singular
    // "device".
    const std::pair<ScanEnd, std::string> tables[] = {
        {ended("10.1.0.9", 16, 12, 14800, 65534),
         "12 devices on 10.1.0.9/16 in 3.3s. Time limit reached after 14,800 of 65,534 addresses.\n"},
        {ended("10.0.0.5", 8, 1, 0, 0),
         "1 device on 10.0.0.5/8 in 3.3s. Nothing was swept: 10.0.0.5/8 is wider than /16.\n"},
        {ended("10.0.0.5", 31, 1, 0, 0),
         "1 device on 10.0.0.5/31 in 3.3s. Nothing was swept: 10.0.0.5/31 has no host addresses.\n"},
        {advancedCut,
         "40 devices on 10.1.0.9/16 in 3.3s. Advanced scan: time limit reached after 2,000 of 65,534 addresses.\n"},
        {stopped, "3 devices on 10.1.0.9/16 in 3.3s (stopped)\n"},
    };
    for (const auto& [end, text] : tables) EXPECT_EQ(finish(false, end), text);

    // JSON keeps raw counts without separators. advanced_probed and advanced_total appear only
    // when advanced coverage is set.
    EXPECT_EQ(finish(true, ended("10.1.0.9", 16, 12, 14800, 65534)),
              "{\"done\":true,\"subnet\":\"10.1.0.9/16\",\"devices\":12,\"duration_ms\":3250,\"stopped\":false,"
              "\"probed\":14800,\"total\":65534}\n");
    EXPECT_EQ(finish(true, stopped),
              "{\"done\":true,\"subnet\":\"10.1.0.9/16\",\"devices\":3,\"duration_ms\":3250,\"stopped\":true,"
              "\"probed\":900,\"total\":65534}\n");
    EXPECT_EQ(finish(true, advancedCut),
              "{\"done\":true,\"subnet\":\"10.1.0.9/16\",\"devices\":40,\"duration_ms\":3250,\"stopped\":false,"
              "\"probed\":65534,\"total\":65534,\"advanced_probed\":2000,\"advanced_total\":65534}\n");
}

TEST(ScanPrinter, TableAlignsColumnsAndClearsProgressBeforeEachLine) {
    std::string out, err;
    // The second flag is on here, so progress goes to err. The line is written after a carriage
    // return plus erase-line escape, and cleared the same way before the next table row.
    ScanPrinter printer(false, true, [&](std::string_view s) { out += s; }, [&](std::string_view s) { err += s; });
    printer.progress(10, 254);
    // No vendor function is passed, so the table has no VENDOR column. The header is written just
    // before the first row.
    printer.device({"10.0.0.2", "0a:00:00:00:00:02", "", "This device"});
    auto stopped = ended("10.0.0.9", 24, 2, 10, 254);
    stopped.stopped = true;
    printer.finish(stopped);
    EXPECT_EQ(out,
              "IP ADDRESS       MAC ADDRESS        HOST NAME                         HINT\n"
              "10.0.0.2         0a:00:00:00:00:02                                    This device\n"
              "2 devices on 10.0.0.9/24 in 3.3s (stopped)\n");
    // "0 found" because progress ran before any device. The trailing clear comes from the device
    // row, not from finish.
    EXPECT_EQ(err, "\r\x1b[KSwept 10/254 addresses, 0 found\r\x1b[K");
}

TEST(ScanPrinter, TableEscapesWhatATerminalWouldActOn) {
    std::string out;
    // A field is printed in double quotes with escapes when it holds C0 or C1 controls, invalid
    // UTF-8, invisible or bidi characters, or quotes. Plain valid UTF-8 such as café stays bare.
    // Padding counts the escaped text: the 24-character quoted host name gets 10 spaces to fill
    // its 34-wide column.
    ScanPrinter printer(false, false, [&](std::string_view s) { out += s; }, [](std::string_view) {});
    // Names and hints come from any device on the network (PTR, mDNS TXT,
    // SSDP Server headers).
    printer.device({"10.0.0.3", "0a:00:00:00:00:03", "evil\x1b]0;owned\x07.lan",
                    "Linux, UPnP/1.0, Box\x1b[2J\x1b[31m\r\nfake line"});
    printer.device({"10.0.0.4", "0a:00:00:00:00:04", "csi\xc2\x9b" "31m", "bad \xff byte"});
    // café.lan is 8 characters but 9 bytes, and it gets 26 spaces. So column widths count
    // characters, not bytes.
    printer.device({"10.0.0.5", "0a:00:00:00:00:05", "caf\xc3\xa9.lan", "Kitchen \"Speaker\""});
    // Bidi override, zero-width space, paragraph separator.
    printer.device({"10.0.0.6", "0a:00:00:00:00:06", "gpj\xe2\x80\xae" "exe.lan",
                    "a\xe2\x80\x8b" "b\xe2\x80\xa9"});
    EXPECT_EQ(out,
              "IP ADDRESS       MAC ADDRESS        HOST NAME                         HINT\n"
              "10.0.0.3         0a:00:00:00:00:03  \"evil\\x1b]0;owned\\a.lan\"          "
              "\"Linux, UPnP/1.0, Box\\x1b[2J\\x1b[31m\\r\\nfake line\"\n"
              "10.0.0.4         0a:00:00:00:00:04  \"csi\\u009b31m\"                    \"bad \\xff byte\"\n"
              "10.0.0.5         0a:00:00:00:00:05  caf\xc3\xa9.lan                          \"Kitchen \\\"Speaker\\\"\"\n"
              "10.0.0.6         0a:00:00:00:00:06  \"gpj\\u202eexe.lan\"                \"a\\u200bb\\u2029\"\n");
}

TEST(ScanPrinter, JSONEscapesControlsAndHiddenCharacters) {
    std::string out;
    ScanPrinter printer(true, false, [&](std::string_view s) { out += s; }, [](std::string_view) {});
    printer.device({"10.0.0.3", "0a:00:00:00:00:03", "csi\xc2\x9b" "31m", "gpj\xe2\x80\xae" "exe\xe2\x81\xa6"});
    EXPECT_EQ(out, "{\"ip\":\"10.0.0.3\",\"mac\":\"0a:00:00:00:00:03\",\"hostname\":\"csi\\u009b31m\","
                   "\"local_hint\":\"gpj\\u202eexe\\u2066\",\"rechecked\":true}\n");
}

TEST(ScanPrinter, HintsAnnouncedLaterAreAnUpdateLineOrClosingLines) {
    const discover::Device announced{"10.0.0.7", "0a:00:00:00:00:07", "", "Kitchen speaker"};
    std::string json;
    ScanPrinter jsonPrinter(true, false, [&](std::string_view s) { json += s; }, [](std::string_view) {});
    // In JSON an update is written at once as an object with update:true and no rechecked member.
    jsonPrinter.update(announced);
    EXPECT_EQ(json,
              "{\"update\":true,\"ip\":\"10.0.0.7\",\"mac\":\"0a:00:00:00:00:07\",\"hostname\":\"\","
              "\"local_hint\":\"Kitchen speaker\"}\n");

    std::string table;
    ScanPrinter tablePrinter(false, false, [&](std::string_view s) { table += s; }, [](std::string_view) {});
    // In the table, updates are held back until finish. They are then listed under a heading with
    // the IP and the hint, which is escaped like a row's, before the summary.
    tablePrinter.update(announced);
    tablePrinter.update({"10.0.0.8", "0a:00:00:00:00:08", "", "Box\x1b[2J"});
    EXPECT_EQ(table, "") << "kept for the end, not mixed into the rows";
    tablePrinter.finish(ended("10.0.0.9", 24, 2, 254, 254));
    // The summary ends with a plain period because nothing was cut or stopped.
    EXPECT_EQ(table,
              "\nAnnounced after their rows were printed:\n"
              "10.0.0.7         Kitchen speaker\n"
              "10.0.0.8         \"Box\\x1b[2J\"\n"
              "2 devices on 10.0.0.9/24 in 3.3s.\n");
}

TEST(ScanPrinter, NamesTheVendorFromTheRegistryOnThisComputer) {
    const auto local = vendordb::LocalVendors::load({std::filesystem::path(QV_APP_FIXTURES) / "ieee"});
    ASSERT_TRUE(local) << local.error().message();
    // Passing this as the fifth constructor argument adds a VENDOR column to the table and a
    // vendor member to JSON.
    auto vendorOf = [&](std::string_view mac) { return localVendorText(**local, mac); };
    const discover::Device apple{"10.0.0.2", "3c:22:fb:00:00:02", "", ""};
    const discover::Device unknown{"10.0.0.3", "00:1b:63:00:00:03", "tv", ""};
    // Known to the registry, yet naming no vendor: a private listing, a randomised address.
    const discover::Device unnamed{"10.0.0.4", "74:1a:e0:90:00:04", "", ""};
    const discover::Device randomised{"10.0.0.5", "0a:00:00:00:00:05", "", ""};
    const discover::Device devices[] = {apple, unknown, unnamed, randomised};

    std::string table;
    ScanPrinter tablePrinter(false, false, [&](std::string_view s) { table += s; }, [](std::string_view) {}, vendorOf);
    for (const auto& device : devices) tablePrinter.device(device);
    // The table shows four vendor outcomes: a name, blank for a prefix the registry lacks,
    // "(private/unnamed vendor)" and "unregistered". In JSON only a real name is a string; the
    // other three are all null.
    EXPECT_EQ(table,
              "IP ADDRESS       MAC ADDRESS        VENDOR                        HOST NAME                         HINT\n"
              "10.0.0.2         3c:22:fb:00:00:02  Apple, Inc.                                                     \n"
              "10.0.0.3         00:1b:63:00:00:03                                tv                                \n"
              "10.0.0.4         74:1a:e0:90:00:04  (private/unnamed vendor)                                        \n"
              "10.0.0.5         0a:00:00:00:00:05  unregistered                                                    \n");

    std::string json;
    ScanPrinter jsonPrinter(true, false, [&](std::string_view s) { json += s; }, [](std::string_view) {}, vendorOf);
    for (const auto& device : devices) jsonPrinter.device(device);
    EXPECT_EQ(json,
              "{\"ip\":\"10.0.0.2\",\"mac\":\"3c:22:fb:00:00:02\",\"hostname\":\"\",\"local_hint\":\"\","
              "\"vendor\":\"Apple, Inc.\",\"rechecked\":true}\n"
              "{\"ip\":\"10.0.0.3\",\"mac\":\"00:1b:63:00:00:03\",\"hostname\":\"tv\",\"local_hint\":\"\","
              "\"vendor\":null,\"rechecked\":true}\n"
              "{\"ip\":\"10.0.0.4\",\"mac\":\"74:1a:e0:90:00:04\",\"hostname\":\"\",\"local_hint\":\"\","
              "\"vendor\":null,\"rechecked\":true}\n"
              "{\"ip\":\"10.0.0.5\",\"mac\":\"0a:00:00:00:00:05\",\"hostname\":\"\",\"local_hint\":\"\","
              "\"vendor\":null,\"rechecked\":true}\n");

    EXPECT_TRUE(parseScanCommandLine(Args{"--no-vendor"})->noVendor);
}

}  // namespace
}  // namespace qv::app
