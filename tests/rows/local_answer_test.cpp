// Rows enriched from the registry on this computer, over a small registry
// whose blocks nest: an MA-S inside an MA-M inside an MA-L.
#include <gtest/gtest.h>

#include <filesystem>

#include "rows/badge.h"
#include "rows/local_answer.h"
#include "vendordb/installed.h"

namespace qv::rows {
namespace {

// The registry is loaded once from the fixture directory and kept for every test; the result of
// load is dereferenced twice to reach the loaded vendors.
const vendordb::LocalVendors& fixtureVendors() {
    static const auto local = vendordb::LocalVendors::load({std::filesystem::path(QV_ROWS_FIXTURES) / "ieee"});
    return **local;
}

// Builds a row for a fixed IP with the given MAC and two empty fields, then enriches it only from
// the local registry.
Row localRow(const std::string& mac) {
    Row row = newRow({"10.0.0.5", mac, "", ""});
    enrichLocally(row, fixtureVendors());
    return row;
}

TEST(LocalAnswer, WhatEachRowShowsWithoutAKey) {
    const struct {
        const char* what;
        const char* mac;
        const char* vendor;  // the vendor column, not signed in
        const char* device;
        const char* notes;
        bool vendorKnown, randomized, virtualized;
    } cases[] = {
        {"MA-S beats MA-M and MA-L", "70:b3:d5:f2:f0:01", "TELEPLATFORMS", "-", "-", true, false, false},
        {"MA-M beats MA-L", "70:b3:d5:f1:00:01", "Middle Block GmbH", "-", "-", true, false, false},
        {"MA-L", "70-B3-D5-01-00-01", "IEEE Registration Authority", "-", "-", true, false, false},
        {"IAB", "0050.c27d.5abc", "DEUTA-WERKE GmbH", "-", "-", true, false, false},
        {"vendor-based category", "00:80:77:01:02:03", "Brother industries, LTD.", "printer (high)", "-", true, false,
         false},
        {"Private listing", "74:1a:e0:90:00:01", "(private/unnamed vendor)", "-", "-", false, false, false},
        {"VM prefix", "52:54:00:12:34:56", "unregistered", "computer (medium)", "virtualized: QEMU/KVM", false, true,
         true},
        {"locally administered", "3e:22:fb:12:34:56", "unregistered (Apple, Inc. - possible)", "-", "-", false, true,
         false},
        {"special use", "01:00:5e:00:00:fb", "unregistered", "-", "IPv4 multicast", false, false, false},
    };
    // Every MAC the local registry can place yields an enriched row with an explanation, credited
    // to this computer. The most specific nested block decides the vendor, and the MAC may be
    // written in any of the common separator forms.
    for (const auto& c : cases) {
        const Row row = localRow(c.mac);
        EXPECT_TRUE(row.Enriched) << c.what;
        EXPECT_EQ(answerSourceNote(row), "on this computer") << c.what;
        EXPECT_EQ(vendorCell(row, false), c.vendor) << c.what;
        EXPECT_EQ(deviceCell(row), c.device) << c.what;
        EXPECT_EQ(notesCell(row), c.notes) << c.what;
        EXPECT_EQ(row.VendorKnown, c.vendorKnown) << c.what;
        EXPECT_EQ(row.Randomized, c.randomized) << c.what;
        EXPECT_EQ(row.Virtualized, c.virtualized) << c.what;
        EXPECT_FALSE(row.Explanation.empty()) << c.what;
    }
}

TEST(LocalAnswer, AnUnknownPrefixStillAsksToSignIn) {
    // A prefix absent from the registry leaves the row unenriched, so the sign-in prompt and the
    // not-enriched badge stay and no source is credited.
    const Row row = localRow("00:11:22:33:44:55");
    EXPECT_FALSE(row.Enriched);
    EXPECT_EQ(vendorCell(row, false), "sign in for vendor info");
    EXPECT_EQ(rowSignalBadge(row, false).text, "Not enriched");
    EXPECT_EQ(answerSourceNote(row), "");
}

TEST(LocalAnswer, TheServicesAnswerReplacesTheLocalOne) {
    Row row = localRow("70:b3:d5:f2:f0:01");
    apiclient::Result service;
    service.Registered = true;
    service.Organization = "Teleplatforms LLC";
    // Applying the service's registered answer over a locally enriched row replaces the vendor
    // shown and clears the local source note.
    applyEnrichment(row, service);
    EXPECT_EQ(vendorCell(row, true), "Teleplatforms LLC");
    EXPECT_EQ(answerSourceNote(row), "");
}

}  // namespace
}  // namespace qv::rows
