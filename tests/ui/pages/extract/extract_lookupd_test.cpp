// The extract page against our own lookup service on loopback.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "loopback_lookupd.h"
#include "ui/pages/extract/extract_fixture.h"

namespace qv::ui {
namespace {

class ExtractPageLookupd : public testing::ExtractPageTest {
protected:
    // The service is started by its member initializer, before SetUp runs. If it failed to start,
    // each test stops here with the service's own error, rather than timing out later on a dead
    // URL.
    void SetUp() override { ASSERT_TRUE(service.ok()) << service.error(); }

    // It is built from QV_LOOKUPD_FIXTURES and gtest's temporary directory. As a member it is
    // created for each test and lives until the fixture is destroyed.
    lookupd::testing::LoopbackLookupd service{QV_LOOKUPD_FIXTURES, ::testing::TempDir()};
};

TEST_F(ExtractPageLookupd, FindsTheUniqueAddressesInNetworkText) {
    const struct {
        const char* name;
        const char* text;
        QStringList macs;
    } cases[] = {
        {"ip neigh",
         "192.168.1.1 dev wlan0 lladdr f4:bd:9e:00:00:01 REACHABLE\n"
         "192.168.1.20 dev wlan0 lladdr 3c:22:fb:12:34:56 STALE\n"
         "192.168.1.33 dev wlan0 FAILED\n"
         "fe80::3e22:fbff:fe12:3456 dev wlan0 lladdr 3c:22:fb:12:34:56 router STALE\n"
         "192.168.1.21 dev wlan0 lladdr 52:54:00:ab:cd:ef DELAY\n",
         {"f4:bd:9e:00:00:01", "3c:22:fb:12:34:56", "52:54:00:ab:cd:ef"}},
        // The client ids (01: and a DUID) are no addresses.
        {"dnsmasq leases",
         "1765800000 3c:22:fb:12:34:56 192.168.1.50 iphone 01:3c:22:fb:12:34:56\n"
         "1765800100 02:42:ac:11:00:02 192.168.1.51 * ff:56:50:4d:98:00:02:00:00:ab:11:2b:2c:5e:90:0e:11:a6:7f\n"
         "duid 00:01:00:01:2c:5e:90:0e:08:00:27:4e:66:a1\n",
         {"3c:22:fb:12:34:56", "02:42:ac:11:00:02"}},
        {"log with IPv6 and client ids",
         "Dec 15 10:00:01 gw dhcpd[812]: DHCPACK on 192.168.1.50 to F4-BD-9E-00-00-01 (desk) via eth0\n"
         "Dec 15 10:00:02 gw dhcp6d[90]: REPLY to fe80::a00:27ff:fe4e:66a1 duid 00:01:00:01:2c:5e:90:0e:08:00:27:4e:66:a1\n"
         "Dec 15 10:00:03 gw dhcp6d[90]: lease 2001:db8:aa:bb:cc:dd:ee:ff client-id 01:52:54:00:ab:cd:ef\n"
         "Dec 15 10:00:04 gw kernel: IN=eth0 MAC=ff:ff:ff:ff:ff:ff:3c:22:fb:12:34:56:08:00 SRC=10.0.0.9\n",
         {"F4-BD-9E-00-00-01"}},
    };
    // The page stays open across the cases, and each extract() replaces the rows. The checks after
    // the loop therefore see only the last case's single row.
    ExtractPage& p = openSignedIn(service.url(), lookupd::testing::LoopbackLookupd::kKey);
    for (const auto& c : cases) {
        extract(QString::fromUtf8(c.text));
        EXPECT_EQ(column(ExtractModel::colMAC), c.macs) << c.name;
        // The count is of distinct addresses. In "ip neigh", 3c:22:fb:12:34:56 appears on two
        // lines but is listed and counted once, which gives 3.
        EXPECT_EQ(status(), QStringLiteral("%1 unique addresses found").arg(c.macs.size())) << c.name;
    }
    EXPECT_EQ(column(ExtractModel::colVendor), QStringList{"Cisco Systems, Inc"});
    EXPECT_EQ(column(ExtractModel::colStatus), QStringList{"Registered"});
    EXPECT_EQ(p.shownBody(), p.resultsCard());
}

TEST_F(ExtractPageLookupd, TheServicesRefusalsAreShown) {
    std::string many;
    // i runs from 0 to 1000 inclusive, so there are 1001 lines. Each line gets its own address by
    // splitting i into a high and a low byte; for example, i = 1000 gives 02:00:00:00:03:e8. That
    // is one more distinct address than the service's limit of 1000.
    for (int i = 0; i <= 1000; ++i) many += fmt::format("host{} 02:00:00:00:{:02x}:{:02x}\n", i, i >> 8, i & 0xff);
    const struct {
        std::string key;
        std::string text;
        QString status;
    } cases[] = {
        {"qv_live_wrong", "f4:bd:9e:00:00:01", "Extraction failed: apiclient: missing or invalid API key (HTTP 401)"},
        {lookupd::testing::LoopbackLookupd::kKey, many,
         "Extraction failed: apiclient: the text holds more than 1000 different MAC addresses; send it in parts "
         "(HTTP 413)"},
    };
    for (const auto& c : cases) {
        // Each case needs its own key stored before the window opens, so the window is destroyed
        // first. openSignedIn then writes the key and opens a fresh window.
        window_.reset();
        openSignedIn(service.url(), c.key);
        extract(QString::fromStdString(c.text));
        EXPECT_EQ(status(), c.status);
        // Each refusal is shown with danger importance. The text is the service's message after
        // "Extraction failed: ", ending in the HTTP status.
        EXPECT_EQ(statusImportance(), QStringLiteral("danger"));
    }
}

}  // namespace
}  // namespace qv::ui
