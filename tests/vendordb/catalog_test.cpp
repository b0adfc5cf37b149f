/*
 * Checks Catalog, which holds three tab-separated tables (virtualization prefixes, special-use
 * addresses and device rules), using both the shipped builtin tables and small tables passed to
 * Catalog::parse. virtualization and specialUse look up a MAC given as a 48-bit integer, while
 * deviceOf looks up an organization name. A parse failure returns an error whose message gives a
 * reason and, for field-count errors, the line number.
 */
#include "vendordb/catalog.h"

#include <gtest/gtest.h>

namespace qv::vendordb {
namespace {

TEST(Catalog, TheShippedTablesParse) {
    const auto catalog = Catalog::builtin();
    ASSERT_TRUE(catalog) << catalog.error().message();
    ASSERT_TRUE(catalog->virtualization(0x525400ABCDEF));
    EXPECT_EQ(catalog->virtualization(0x525400ABCDEF)->platform, "QEMU/KVM");
    // This entry matches only the first two octets, so 02:43 just past it finds nothing.
    EXPECT_EQ(catalog->virtualization(0x0242AC110002)->platform, "Docker");
    EXPECT_EQ(catalog->virtualization(0x0242AC110002)->prefix, "02:42");
    EXPECT_FALSE(catalog->virtualization(0x0243AC110002));
    // The most specific special-use entry wins over its range.
    EXPECT_EQ(catalog->specialUse(0x0180C200000E)->name, "Nearest bridge (LLDP)");
    // An address inside the 01:80:C2 range that has no entry of its own gets the range's name, and
    // 01:80:C2:00:00:10 lies outside the range.
    EXPECT_EQ(catalog->specialUse(0x0180C200000A)->name, "IEEE 802.1 link-local group address");
    EXPECT_FALSE(catalog->specialUse(0x0180C2000010));
}

TEST(Catalog, DeviceRulesMatchWholeWordsInOrder) {
    // The first two tables are empty; each device line holds organization, category and
    // confidence, and a line starting with # is skipped.
    const auto catalog = Catalog::parse("", "",
                                        "# comment\n"
                                        "Ring LLC\tcamera\thigh\n"
                                        "TP LINK\tnetwork_device\tmedium\n"
                                        "Acme\tprinter\tlow\n");
    ASSERT_TRUE(catalog) << catalog.error().message();
    // Matching ignores case and treats the hyphen in TP-LINK like a space, but a rule must match
    // whole words: Ring does not match inside Spring, and Acme does not match Acmes.
    const struct {
        const char* organization;
        const char* category;  // null: no rule
    } cases[] = {
        {"Ring LLC", "camera"},
        {"Spring LLC", nullptr},  // "ring" inside a word
        {"TP-LINK TECHNOLOGIES CO.,LTD.", "network_device"},
        {"tp-link corporation limited", "network_device"},
        {"Acme Ring LLC", "camera"},  // the first rule that matches decides
        {"Acmes", nullptr},
    };
    for (const auto& c : cases) {
        const auto* guess = catalog->deviceOf(c.organization);
        if (!c.category) {
            EXPECT_FALSE(guess) << c.organization;
        } else {
            ASSERT_TRUE(guess) << c.organization;
            EXPECT_EQ(guess->category, c.category) << c.organization;
        }
    }
}

TEST(Catalog, RejectsBrokenTables) {
    const struct {
        const char* virtualization;
        const char* specialUse;
        const char* devices;
        const char* message;
    } cases[] = {
        {"52:54:00\n", "", "", "line 1: expected 2 tab-separated fields"},
        {"52:54:0G\tX\n", "", "", "invalid prefix"},
        {"52:54:00\tX\n525400\tY\n", "", "", "listed twice"},
        {"", "FF:FF:FF:FF:FF:FF:00\tX\tY\n", "", "invalid prefix"},
        {"", "", "Acme\tprinter\tsure\n", "invalid confidence"},
        {"", "", "\n# c\nAcme\tprinter\n", "line 3: expected 3"},
    };
    for (const auto& c : cases) {
        const auto catalog = Catalog::parse(c.virtualization, c.specialUse, c.devices);
        ASSERT_FALSE(catalog) << c.message;
        EXPECT_NE(catalog.error().message().find(c.message), std::string::npos) << catalog.error().message();
    }
}

}  // namespace
}  // namespace qv::vendordb
