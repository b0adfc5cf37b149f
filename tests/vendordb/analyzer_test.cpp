/*
 * Checks that Analyzer turns one written MAC address into a Result by combining a Registry read
 * from the fixture IEEE files with the builtin Catalog of virtualization prefixes, special-use
 * addresses and device rules. Both are loaded once per suite in SetUpTestSuite and shared through
 * static pointers, and each analyze call builds a fresh Analyzer over them. The tests cover
 * registered universal addresses, longest-block matches, locally administered addresses, virtual
 * machine prefixes, special-use addresses, invalid input and device guesses from vendor names.
 */
#include "vendordb/analyzer.h"

#include <gtest/gtest.h>

namespace qv::vendordb {
namespace {

class AnalyzerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The loaded registry and catalog are kept in heap objects for the whole suite, so no test
        // reloads the fixture files.
        registry_ = new Registry(*Registry::load(std::filesystem::path(QV_VENDORDB_FIXTURES) / "ieee"));
        catalog_ = new Catalog(*Catalog::builtin());
    }
    static void TearDownTestSuite() {
        delete registry_;
        delete catalog_;
    }
    // A new Analyzer is built on each call over the same shared data, so a result depends only on
    // the input text.
    Result analyze(std::string_view input) const { return Analyzer(*registry_, *catalog_).analyze(input); }

    static Registry* registry_;
    static Catalog* catalog_;
};
// These start null and are set only by SetUpTestSuite, so analyze works only inside tests of this
// fixture.
Registry* AnalyzerTest::registry_ = nullptr;
Catalog* AnalyzerTest::catalog_ = nullptr;

TEST_F(AnalyzerTest, RegisteredUniversalAddress) {
    // The input is kept exactly as written, while mac is normalized to upper-case colon pairs and
    // oui is its first three octets.
    const auto r = analyze("f4-bd-9e-12-34-56");
    EXPECT_EQ(r.input, "f4-bd-9e-12-34-56");
    EXPECT_EQ(r.mac, "F4:BD:9E:12:34:56");
    EXPECT_TRUE(r.valid);
    EXPECT_TRUE(r.registered);
    EXPECT_EQ(r.oui, "F4:BD:9E");
    // matchedPrefix gives the block start with the unmatched bits zeroed, followed by the prefix
    // length in bits: an MA-L block of 6 nibbles is 24 bits.
    EXPECT_EQ(r.matchedPrefix, "F4:BD:9E:00:00:00/24");
    EXPECT_EQ(r.organization, "Cisco Systems, Inc");
    EXPECT_EQ(r.country, "US");
    EXPECT_EQ(r.blockType, "MA-L");
    EXPECT_EQ(r.registrySource, "IEEE");
    EXPECT_EQ(r.vendorSlug, "cisco-systems-inc");
    EXPECT_EQ(r.randomization, "unlikely");
    EXPECT_EQ(r.deviceCategory, "network_device");
    EXPECT_EQ(r.deviceConfidence, "medium");
    EXPECT_FALSE(r.virtualized);
    EXPECT_FALSE(r.specialUse);
    EXPECT_FALSE(r.localVendorDetected);
    EXPECT_FALSE(r.error);
    // The explanation is built from the fields checked above, so a change to any of them or to
    // their wording changes this exact sentence.
    EXPECT_EQ(r.explanation,
              "F4:BD:9E:12:34:56 is in the MA-L block F4:BD:9E:00:00:00/24 registered to Cisco Systems, Inc (US) in "
              "the IEEE registry and, as a universally administered address, is unlikely to be randomized; its "
              "vendor suggests the device category network_device (medium confidence).");
}

TEST_F(AnalyzerTest, LongestBlockAndPrivateListing) {
    // 70:B3:D5 is itself an MA-L listing, but the MA-S listing 70:B3:D5:F2:F0 covers 9 nibbles (36
    // bits) and wins as the longer match.
    const auto mas = analyze("70B3D5F2F001");
    EXPECT_EQ(mas.blockType, "MA-S");
    EXPECT_EQ(mas.matchedPrefix, "70:B3:D5:F2:F0:00/36");
    EXPECT_EQ(mas.organization, "TELEPLATFORMS");
    EXPECT_EQ(mas.country, "RU");

    // A private listing still counts as registered, but it has no organization, so vendorSlug
    // stays empty and the explanation uses fixed wording in place of a name.
    const auto hidden = analyze("74:1a:e0:90:00:01");
    EXPECT_TRUE(hidden.registered);
    EXPECT_EQ(hidden.blockType, "MA-M");
    EXPECT_FALSE(hidden.organization);
    EXPECT_FALSE(hidden.vendorSlug);
    EXPECT_NE(hidden.explanation.find("an unnamed (private) organization"), std::string::npos);
}

TEST_F(AnalyzerTest, LocallyAdministeredAddresses) {
    // The local bit of F4 set gives F6: a random-looking address whose cleared twin is Cisco's.
    const auto derived = analyze("f6:bd:9e:12:34:56");
    // 0xF6 is 0xF4 with bit 0x02 set, which marks the address as locally administered, so it is
    // not registered; clearing that bit lands in a registered block, which is reported only as a
    // low-confidence local vendor with no device category.
    EXPECT_FALSE(derived.registered);
    EXPECT_EQ(derived.randomization, "likely");
    EXPECT_TRUE(derived.localVendorDetected);
    EXPECT_EQ(derived.localVendorOrganization, "Cisco Systems, Inc");
    EXPECT_EQ(derived.localVendorConfidence, "low");
    EXPECT_EQ(derived.deviceCategory, "unknown");

    // 0x3A also has the local bit set, but clearing it finds no vendor, so localVendorConfidence
    // is "none" rather than "low".
    const auto plain = analyze("3a:11:22:33:44:55");
    EXPECT_EQ(plain.randomization, "likely");
    EXPECT_FALSE(plain.localVendorDetected);
    EXPECT_EQ(plain.localVendorConfidence, "none");
    EXPECT_EQ(plain.explanation,
              "3A:11:22:33:44:55 is a locally administered unicast address outside any CID block, so it is likely "
              "randomized and names no vendor.");

    // Inside a CID block the local bit is deliberate: mixed evidence.
    const auto cid = analyze("1a:2b:3c:00:00:01");
    // 0x1A has the local bit set, yet 1A:2B:3C is listed as a CID block, so randomization drops
    // from "likely" to "possible".
    EXPECT_TRUE(cid.registered);
    EXPECT_EQ(cid.blockType, "CID");
    EXPECT_EQ(cid.randomization, "possible");
    EXPECT_FALSE(cid.localVendorDetected);
}

TEST_F(AnalyzerTest, VirtualMachinePrefixes) {
    // 0x52 and 0x02 have the local bit set, so those rows expect "possible", while the two
    // universal prefixes expect "unlikely"; only 00:50:56 is also a registered block.
    const struct {
        const char* mac;
        const char* platform;
        const char* randomization;
        bool registered;
    } cases[] = {
        {"52:54:00:12:34:56", "QEMU/KVM", "possible", false},
        {"08:00:27:00:00:01", "VirtualBox", "unlikely", false},
        {"00:50:56:aa:bb:cc", "VMware", "unlikely", true},
        {"02:42:ac:11:00:02", "Docker", "possible", false},
    };
    for (const auto& c : cases) {
        const auto r = analyze(c.mac);
        EXPECT_TRUE(r.virtualized) << c.mac;
        EXPECT_EQ(r.virtualizationPlatform, c.platform) << c.mac;
        EXPECT_EQ(r.randomization, c.randomization) << c.mac;
        EXPECT_EQ(r.registered, c.registered) << c.mac;
        EXPECT_FALSE(r.localVendorDetected) << c.mac;
        // A virtualization match always gives the computer category, whatever the registry says
        // about the block.
        EXPECT_EQ(r.deviceCategory, "computer") << c.mac;
    }
}

TEST_F(AnalyzerTest, SpecialUseAddresses) {
    // Every first octet here has either bit 0x01 set (a group address) or is a listed unicast
    // address; the last row has no entry of its own and gets the generic group name.
    const struct {
        const char* mac;
        const char* name;
    } cases[] = {
        {"ff:ff:ff:ff:ff:ff", "Broadcast"},
        {"00:00:00:00:00:00", "All-zero address"},
        {"01:00:5e:00:00:fb", "IPv4 multicast"},
        {"33:33:00:00:00:01", "IPv6 multicast"},
        {"00:00:5e:00:01:0a", "VRRP virtual router (IPv4)"},
        {"00:00:0c:07:ac:01", "HSRP virtual router (version 1)"},
        {"01:80:c2:00:00:00", "Spanning Tree bridge group address"},
        {"01:80:c2:00:00:0e", "Nearest bridge (LLDP)"},
        {"01:80:c2:00:00:05", "IEEE 802.1 link-local group address"},
        {"03:00:00:00:00:01", "Multicast group address"},  // any other group address
    };
    for (const auto& c : cases) {
        const auto r = analyze(c.mac);
        EXPECT_TRUE(r.specialUse) << c.mac;
        EXPECT_EQ(r.specialUseName, c.name) << c.mac;
        EXPECT_EQ(r.deviceCategory, "unknown") << c.mac;
        // Every row expects "unlikely", including 03:00:00:00:00:01 whose local bit is set, so the
        // special-use check overrides the local-bit rule.
        EXPECT_EQ(r.randomization, "unlikely") << c.mac;
        EXPECT_FALSE(r.localVendorDetected) << c.mac;
    }
    // HSRP lives in Cisco's registered block; the special use still decides the verdict.
    const auto hsrp = analyze("00:00:0c:07:ac:01");
    EXPECT_TRUE(hsrp.registered);
    // rfind from position 0 tests that the explanation starts with this text, which shows the
    // special-use sentence is chosen over the registered-block one.
    EXPECT_EQ(hsrp.explanation.rfind("00:00:0C:07:AC:01 is a special-use address, HSRP", 0), 0u) << hsrp.explanation;
}

TEST_F(AnalyzerTest, InvalidInputIsAnswerNotError) {
    // Each bad input still yields a Result with error unset: valid false, empty mac and oui,
    // randomization "unknown" and a non-empty explanation, with input echoed even when it is empty
    // or only spaces.
    for (const char* input : {"", "  ", "not a mac", "aa:bb:cc:dd:ee", "\xff\xfe"}) {
        const auto r = analyze(input);
        EXPECT_EQ(r.input, input);
        EXPECT_FALSE(r.valid) << input;
        EXPECT_FALSE(r.registered) << input;
        EXPECT_EQ(r.mac, "") << input;
        EXPECT_EQ(r.oui, "") << input;
        EXPECT_EQ(r.randomization, "unknown") << input;
        EXPECT_FALSE(r.error) << input;
        EXPECT_FALSE(r.explanation.empty()) << input;
    }
}

// The category comes from matching the registered organization against the catalog's device rules,
// and the confidence comes from the matching rule; an organization that no rule matches gives
// "unknown".
TEST_F(AnalyzerTest, DeviceFromVendor) {
    EXPECT_EQ(analyze("24:0a:c4:00:00:01").deviceCategory, "smart_home");
    EXPECT_EQ(analyze("00:80:77:00:00:01").deviceCategory, "printer");
    EXPECT_EQ(analyze("00:80:77:00:00:01").deviceConfidence, "high");
    EXPECT_EQ(analyze("3c:22:fb:00:00:01").deviceCategory, "unknown");
}

}  // namespace
}  // namespace qv::vendordb
