/*
 * Checks Registry, which reads the IEEE listing files from a directory into prefix blocks and
 * finds the longest block that holds a MAC. The fixture registry is loaded once into a
 * function-local static and shared by the tests. parseRegistryText is tested directly on one file
 * type, and Registry::load is tested against missing, empty and restored files.
 */
#include "vendordb/registry.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace qv::vendordb {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QV_VENDORDB_FIXTURES) / "ieee";

const Registry& fixtureRegistry() {
    // The static is built on first use and reused by every later test in this file.
    static const Registry registry = *Registry::load(kFixtures);
    return registry;
}

TEST(Registry, ReadsTheListingsOfEachFile) {
    const auto& r = fixtureRegistry();
    // 13 listings, one duplicate and one broken in oui.txt; 2 + 1 + 1 + 1 in the others.
    EXPECT_EQ(r.size(), 11u + 2 + 1 + 1 + 1);
    EXPECT_EQ(r.malformed(), 1u);

    const auto* cisco = r.find(0xF4BD9E123456);
    ASSERT_TRUE(cisco);
    EXPECT_EQ(cisco->type, BlockType::MAL);
    EXPECT_EQ(cisco->nibbles, 6);
    EXPECT_EQ(cisco->organization, "Cisco Systems, Inc");
    EXPECT_EQ(cisco->country, "US");

    // The space-padded layout of iab.txt.
    const auto* iab = r.find(0x0050C27D5ABC);
    ASSERT_TRUE(iab);
    EXPECT_EQ(iab->type, BlockType::IAB);
    // prefix keeps only the matched bits: the IAB block has 9 nibbles (36 bits), so the low 12
    // bits of 0x0050C27D5ABC become zero.
    EXPECT_EQ(iab->prefix, 0x0050C27D5000u);
    EXPECT_EQ(iab->organization, "DEUTA-WERKE GmbH");
    EXPECT_EQ(iab->country, "DE");

    const auto* cid = r.find(0x1A2B3C000001);
    ASSERT_TRUE(cid);
    EXPECT_EQ(cid->type, BlockType::CID);
    EXPECT_EQ(cid->country, "GB");
}

TEST(Registry, LongestPrefixWins) {
    const auto& r = fixtureRegistry();
    const struct {
        Mac mac;
        BlockType type;
        int nibbles;
        const char* organization;
    } cases[] = {
        {0x70B3D5F2F123, BlockType::MAS, 9, "TELEPLATFORMS"},
        {0x70B3D5F30000, BlockType::MAL, 6, "IEEE Registration Authority"},  // just past the MA-S block
        {0x208593B00000, BlockType::MAM, 7, "IOG Products LLC"},
        {0x208593BFFFFF, BlockType::MAM, 7, "IOG Products LLC"},
        {0x208593C00000, BlockType::MAL, 6, "IEEE Registration Authority"},
    };
    for (const auto& c : cases) {
        const auto* a = r.find(c.mac);
        ASSERT_TRUE(a) << formatMac(c.mac);
        EXPECT_EQ(a->type, c.type) << formatMac(c.mac);
        EXPECT_EQ(a->nibbles, c.nibbles) << formatMac(c.mac);
        EXPECT_EQ(a->organization, c.organization) << formatMac(c.mac);
    }
    // 52:54:00 has no listing, so find returns null.
    EXPECT_FALSE(r.find(0x525400123456));
}

TEST(Registry, PrivateListingsHaveNoOrganizationAndDuplicatesKeepTheFirst) {
    const auto& r = fixtureRegistry();
    const auto* hidden = r.find(0x001BC5000001);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->organization);
    EXPECT_EQ(hidden->country, "");
    const auto* hiddenM = r.find(0x741AE0912345);
    ASSERT_TRUE(hiddenM);
    EXPECT_FALSE(hiddenM->organization);
    // 08:00:30 is listed more than once, and the first listing's organization is the one kept.
    EXPECT_EQ(r.find(0x080030000001)->organization, "NETWORK RESEARCH CORPORATION");
}

TEST(Registry, ListingsThatDoNotFitTheirFileAreSkipped) {
    // A listing is a hex line followed by a base 16 line; four of these five fail: a range in an
    // MA-L file, a base 16 value that differs from the hex line, a range that is not a whole
    // block, and a missing base 16 line.
    const auto parsed = parseRegistryText(
        "20-85-93   (hex)\t\tWrong Length\n"
        "B00000-BFFFFF     (base 16)\t\tWrong Length\n\n"                          // an MA-M range in MA-L
        "11-22-33   (hex)\t\tMismatch\n112234     (base 16)\t\tMismatch\n\n"       // base 16 differs from hex
        "11-22-33   (hex)\t\tNot A Range\n120000-12FFFE     (base 16)\t\tX\n\n"  // not a whole block
        "11-22-33   (hex)\t\tNo Base\n\n"
        "00-11-22   (hex)\t\tGood\n001122     (base 16)\t\tGood\n\t\t\t\tSomewhere\n",
        BlockType::MAL);
    ASSERT_EQ(parsed.assignments.size(), 1u);
    EXPECT_EQ(parsed.assignments[0].organization, "Good");
    EXPECT_EQ(parsed.assignments[0].country, "");  // the last address line is not a country code
    EXPECT_EQ(parsed.malformed, 4u);
}

TEST(Registry, LoadFailsClearlyOnAMissingOrEmptyFile) {
    const auto missing = Registry::load("/nonexistent/ieee");
    ASSERT_FALSE(missing);
    // The error for a missing directory names the full path of oui.txt.
    EXPECT_NE(missing.error().message().find("/nonexistent/ieee/oui.txt"), std::string::npos);

    // cid.txt is optional (Debian does not ship it); the other four are not.
    const auto dir = std::filesystem::path(testing::TempDir()) / "vendordb-registry-empty";
    std::filesystem::create_directories(dir);
    for (const char* name : {"oui.txt", "mam.txt", "oui36.txt"}) {
        std::filesystem::copy_file(kFixtures / name, dir / name, std::filesystem::copy_options::overwrite_existing);
    }
    // An iab.txt with only CRLF header lines and no listings makes the whole load fail, even
    // though the other three files are good.
    std::ofstream(dir / "iab.txt") << "OUI\r\nIAB Range\r\n";
    const auto empty = Registry::load(dir);
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().message().find("no listings"), std::string::npos) << empty.error().message();

    std::filesystem::copy_file(kFixtures / "iab.txt", dir / "iab.txt", std::filesystem::copy_options::overwrite_existing);
    // With iab.txt restored the load succeeds, even though no cid.txt is present.
    EXPECT_TRUE(Registry::load(dir));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv::vendordb
