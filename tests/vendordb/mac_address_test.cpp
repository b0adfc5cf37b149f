/*
 * Checks parseMac, which reads colon, hyphen, dotted or bare-hex MAC text into a Mac integer, and
 * the formatters that write values back as upper-case colon pairs.
 */
#include "vendordb/mac_address.h"

#include <gtest/gtest.h>

namespace qv::vendordb {
namespace {

TEST(MacAddress, ReadsEveryWrittenForm) {
    const struct {
        const char* text;
        Mac want;
    } cases[] = {
        {"aa:bb:cc:00:11:22", 0xAABBCC001122},
        {"AA-BB-CC-00-11-22", 0xAABBCC001122},
        {"aabb.cc00.1122", 0xAABBCC001122},
        {"AABBCC001122", 0xAABBCC001122},
        {"  aA:Bb:cC:00:11:22\t", 0xAABBCC001122},
        {"ff:ff:ff:ff:ff:ff", 0xFFFFFFFFFFFF},
        {"000000000000", 0},
    };
    for (const auto& c : cases) {
        const auto mac = parseMac(c.text);
        ASSERT_TRUE(mac) << c.text;
        EXPECT_EQ(*mac, c.want) << c.text;
    }
}

TEST(MacAddress, RejectsEverythingElse) {
    // Mixed separators, wrong group counts or widths, non-hex digits, a sign and space separators
    // are all rejected; leading and trailing whitespace is accepted only as padding around a valid
    // form.
    for (const char* text : {"", "aa:bb:cc:00:11", "aa:bb:cc:00:11:22:33", "aa:bb-cc:00:11:22", "aa:bb:cc:00:11:2g",
                             "aabb.cc00-1122", "aabbcc00112", "aabbcc0011223", "a:b:c:d:e:f", "aa bb cc 00 11 22",
                             "aa::bb:cc:00:11:2", "aabb:cc00:1122", "+abbcc001122", "zz:zz:zz:zz:zz:zz"}) {
        EXPECT_FALSE(parseMac(text)) << text;
    }
}

TEST(MacAddress, FormatsUpperCaseColonPairs) {
    EXPECT_EQ(formatMac(0x0A0027FFEE01), "0A:00:27:FF:EE:01");
    // formatNibbles writes the first n hex digits in colon pairs, so 7 gives three pairs plus a
    // lone B and 6 gives exactly three pairs.
    EXPECT_EQ(formatNibbles(0x208593B12345, 7), "20:85:93:B");
    EXPECT_EQ(formatNibbles(0x208593B12345, 6), "20:85:93");
}

}  // namespace
}  // namespace qv::vendordb
