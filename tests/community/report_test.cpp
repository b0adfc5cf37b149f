/*
 * Checks ouiOf, which reads the first three bytes of a MAC written with colons, dashes or dotted
 * groups and writes them as upper-case colon pairs. It refuses an address with the locally
 * administered bit set or without exactly twelve hex digits. Also checks NewReport, which turns a
 * classification into a Report with a category and source, or nothing.
 */
#include "community/report.h"

#include <gtest/gtest.h>

namespace qv::community {
namespace {

// In the non-ASCII case, the hex digits that remain are 0,0,1,2,b,3,c,4,d,5,e,f, which is twelve,
// so the prefix regroups to 00:12:B3. Surrounding whitespace is ignored.
TEST(Report, PrefixNeedsTwelveDigitsAndAGloballyAdministeredAddress) {
    const struct {
        const char* mac;
        std::optional<std::string> oui;
    } cases[] = {
        {"aa:bb:cc:00:11:22", std::nullopt},  // 0xaa has the local bit
        {"a8:bb:cc:00:11:22", "A8:BB:CC"},
        {"A8-BB-CC-00-11-22", "A8:BB:CC"},
        {"a8bb.cc00.1122", "A8:BB:CC"},
        {" 00:1a:2b:3c:4d:5e\n", "00:1A:2B"},
        {"00:1ä:2b:3c:4d:5e:f", "00:12:B3"},  // the non-ASCII bytes drop out
        {"02:00:00:00:00:01", std::nullopt},
        {"3a:00:00:00:00:01", std::nullopt},
        {"00:1a:2b:3c:4d", std::nullopt},
        {"00:1a:2b:3c:4d:5e:6f", std::nullopt},
        {"zz:1a:2b:3c:4d:5e", std::nullopt},
        {"", std::nullopt},
    };
    // Bit 0x02 of the first byte is the local bit: 0x02, 0x3a and 0xaa have it, while 0x00 and
    // 0xa8 do not.
    for (const auto& c : cases) EXPECT_EQ(ouiOf(c.mac), c.oui) << c.mac;
}

TEST(Report, SignalCarriesPrefixCategoryAndSource) {
    const struct {
        const char* mac;
        const char* hostname;
        const char* label;
        std::optional<Report> report;
    } cases[] = {
        {"a8:bb:cc:00:11:22", "", "computer (high)", Report{"A8:BB:CC", "computer", "api"}},
        {"a8:bb:cc:00:11:22", "", "smartphone (high)", Report{"A8:BB:CC", "mobile", "api"}},
        {"a8:bb:cc:00:11:22", "", "tablet (medium)", Report{"A8:BB:CC", "tablet", "api"}},
        {"a8:bb:cc:00:11:22", "", "printer (high)", Report{"A8:BB:CC", "smart_device", "api"}},
        {"a8:bb:cc:00:11:22", "Kims-iPad", "", Report{"A8:BB:CC", "tablet", "local_specific"}},
        {"a8:bb:cc:00:11:22", "android-1234", "", Report{"A8:BB:CC", "mobile", "local_generic"}},
        {"a8:bb:cc:00:11:22", "nas", "", std::nullopt},  // nothing known: source "none"
        {"3a:bb:cc:00:11:22", "", "computer (high)", std::nullopt},
    };
    // Smartphone maps to mobile and printer to smart_device, and a hostname-only match gives a
    // local source. There is no report when the classifier's source is none or the MAC's prefix is
    // refused.
    for (const auto& c : cases) EXPECT_EQ(NewReport(c.mac, c.hostname, "", c.label), c.report) << c.hostname << c.label;
}

}  // namespace
}  // namespace qv::community
