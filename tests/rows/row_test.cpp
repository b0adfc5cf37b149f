/*
 * Tests the row model used by the device table. newRow builds a row from discovery data, and
 * applyEnrichment merges a lookup Result into it. The cell, headline, subtitle, icon and badge
 * functions then turn that row into display text. Most tests start from a scanned row, apply one
 * or more Results, and check both the stored fields and the rendered texts. Table cases carry
 * their name through SCOPED_TRACE, so a failure names its case.
 */
#include "rows/row.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "rows/badge.h"

namespace qv::rows {
namespace {

using apiclient::Result;

// Fixed address, MAC and host name "nas"; only the local hint varies, and it is empty by default.
Row scanned(std::string hint = "") { return newRow({"10.0.0.5", "aa:bb:cc:00:11:22", "nas", std::move(hint)}); }

// A Result with Registered set; passing nullopt and passing "" lets tests tell a missing
// organization from an empty one.
Result registeredAs(std::optional<std::string> organization) {
    Result r;
    r.Registered = true;
    r.Organization = std::move(organization);
    return r;
}

// A new row holds only what discovery gave it. It is not enriched, and nameCell falls back to the
// host name.
TEST(Rows, NewRowCopiesDiscoveryOnly) {
    const auto row = newRow({"10.0.0.9", "02:00:00:00:00:01", "laptop", "_ssh._tcp"});
    EXPECT_EQ(row.IP, "10.0.0.9");
    EXPECT_EQ(row.MAC, "02:00:00:00:00:01");
    EXPECT_EQ(row.Hostname, "laptop");
    EXPECT_EQ(nameCell(row), "laptop");
    EXPECT_EQ(row.LocalHint, "_ssh._tcp");
    EXPECT_FALSE(row.Enriched);
    EXPECT_TRUE(row.Organization.empty() && row.DeviceLabel.empty() && row.Notes.empty());
}

// Each case fills a Result and lists the row fields and vendor text it should produce. For
// example, a registered result with no organization reads "(private/unnamed vendor)" with
// VendorKnown false, while an empty organization stays "" with VendorKnown true.
TEST(Rows, ApplyEnrichment) {
    struct Case {
        const char* name;
        std::string hint;
        std::function<void(Result&)> make;
        std::string organization, possible, notes, vendorText;
        bool vendorKnown, randomized, virtualized;
    };
    // Randomization confidence counts as randomized only for exactly "likely" or "possible", since
    // "Likely" does not. A virtualization without a platform leaves the special-use label as the
    // note. A "This device" hint is joined to other notes with " · ".
    const Case cases[] = {
        {"registered without organization", "", [](Result& r) { r = registeredAs(std::nullopt); },
         "(private/unnamed vendor)", "", "", "(private/unnamed vendor)", false, false, false},
        {"registered with an empty organization", "", [](Result& r) { r = registeredAs(""); },
         "", "", "", "", true, false, false},
        {"unregistered, derived vendor", "",
         [](Result& r) { r.LocalVendorDerivation = {true, "Acme", "low"}; },
         "unregistered", "Acme", "", "unregistered (Acme - possible)", false, false, false},
        {"unregistered, derivation without organization", "",
         [](Result& r) { r.LocalVendorDerivation = {true, std::nullopt, ""}; },
         "unregistered", "", "", "unregistered", false, false, false},
        {"unregistered with an organization", "", [](Result& r) { r.Organization = "Acme"; },
         "Acme", "", "", "Acme", false, false, false},
        {"registered and likely randomised", "",
         [](Result& r) { r = registeredAs("Acme"); r.Randomization.Confidence = "likely"; },
         "Acme", "", "", "Acme", true, true, false},
        {"possible counts as randomised", "", [](Result& r) { r.Randomization.Confidence = "possible"; },
         "unregistered", "", "", "unregistered", false, true, false},
        {"unlikely does not", "", [](Result& r) { r.Randomization.Confidence = "unlikely"; },
         "unregistered", "", "", "unregistered", false, false, false},
        {"case matters", "", [](Result& r) { r.Randomization.Confidence = "Likely"; },
         "unregistered", "", "", "unregistered", false, false, false},
        {"virtual machine", "", [](Result& r) { r.Virtualization = {true, "KVM"}; },
         "unregistered", "", "virtualized: KVM", "unregistered", false, false, true},
        {"virtual machine without platform falls to special use", "",
         [](Result& r) { r.Virtualization = {true, std::nullopt}; r.SpecialUse = {true, "VRRP", std::nullopt}; },
         "unregistered", "", "VRRP", "unregistered", false, false, true},
        {"special use not detected", "", [](Result& r) { r.SpecialUse = {false, "VRRP", std::nullopt}; },
         "unregistered", "", "", "unregistered", false, false, false},
        {"this device, virtualised", "This device", [](Result& r) { r.Virtualization = {true, "P"}; },
         "unregistered", "", "This device \u00B7 virtualized: P", "unregistered", false, false, true},
        {"this device, no signal", "This device", [](Result&) {},
         "unregistered", "", "This device", "unregistered", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Explanation is set before make, but cases that assign registeredAs replace the whole
        // Result and clear it. The check at the end compares against whatever make left, so it
        // holds either way.
        Result result;
        result.Explanation = "why";
        c.make(result);
        auto row = scanned(c.hint);
        // A leftover value, so every case also checks that applyEnrichment overwrites
        // PossibleOrganization, to "" where nothing is derived.
        row.PossibleOrganization = "stale";

        applyEnrichment(row, result);

        EXPECT_TRUE(row.Enriched);
        EXPECT_EQ(row.Organization, c.organization);
        EXPECT_EQ(row.PossibleOrganization, c.possible);
        EXPECT_EQ(row.Notes, c.notes);
        // With the signed-in flag true, an enriched row shows its resolved vendor text, not a
        // pending or sign-in message.
        EXPECT_EQ(vendorCell(row, true), c.vendorText);
        EXPECT_EQ(row.VendorKnown, c.vendorKnown);
        EXPECT_EQ(row.Randomized, c.randomized);
        EXPECT_EQ(row.Virtualized, c.virtualized);
        EXPECT_EQ(row.Explanation, result.Explanation);
    }
}

// The device label is "category (confidence)". A later lookup whose category is "unknown" or empty
// keeps the earlier label, but any other category replaces it even with an empty confidence.
TEST(Rows, DeviceLabelSurvivesALookupWithoutCategory) {
    auto row = scanned("_smb._tcp");
    Result first;
    first.Device = {"nas", "high"};
    applyEnrichment(row, first);
    EXPECT_EQ(row.DeviceLabel, "nas (high)");
    // The device cell joins the label and the local hint with a middle dot.
    EXPECT_EQ(deviceCell(row), "nas (high) \u00B7 _smb._tcp");

    for (const char* category : {"unknown", ""}) {
        Result later;
        later.Device = {category, "low"};
        applyEnrichment(row, later);
        EXPECT_EQ(row.DeviceLabel, "nas (high)");
    }
    Result emptyConfidence;
    emptyConfidence.Device = {"printer", ""};
    applyEnrichment(row, emptyConfidence);
    EXPECT_EQ(row.DeviceLabel, "printer ()");

    // On a row that never had a label, an "unknown" category leaves the label empty, and the
    // enriched device cell shows "-".
    auto fresh = scanned();
    Result unknown;
    unknown.Device = {"unknown", "high"};
    applyEnrichment(fresh, unknown);
    EXPECT_EQ(fresh.DeviceLabel, "");
    EXPECT_EQ(deviceCell(fresh), "-");
}

// Before enrichment, the vendor cell shows a pending text when the flag is true and a sign-in
// prompt when false. The device cell shows the bare hint, and shows nothing for an empty hint or
// the "This device" marker.
TEST(Rows, DisplayTextsOfUnenrichedAndEnrichedRows) {
    auto row = scanned("_airplay._tcp");
    EXPECT_EQ(vendorCell(row, true), "looking up\u2026");
    EXPECT_EQ(vendorCell(row, false), "sign in for vendor info");
    EXPECT_EQ(deviceCell(row), "_airplay._tcp");
    EXPECT_EQ(notesCell(row), "");
    EXPECT_EQ(deviceCell(scanned()), "");
    EXPECT_EQ(deviceCell(scanned("This device")), "");

    applyEnrichment(row, registeredAs("Acme"));
    EXPECT_EQ(vendorCell(row, false), "Acme");
    EXPECT_EQ(deviceCell(row), "_airplay._tcp");
    // An enriched row with no notes shows "-" rather than an empty cell.
    EXPECT_EQ(notesCell(row), "-");

    auto self = scanned("This device");
    Result r;
    r.Device = {"computer", "high"};
    applyEnrichment(self, r);
    EXPECT_EQ(deviceCell(self), "computer (high)");  // the marker stays out of the device text
    EXPECT_EQ(notesCell(self), "This device");
}

// The icon comes from the host name at first ("Johns-iPad" gives Tablet). Once the host name says
// nothing and a device label is set, the label decides (a smartphone gives Mobile).
TEST(Rows, IconKindFollowsTheClassifier) {
    auto row = newRow({"10.0.0.7", "aa:bb:cc:00:11:23", "Johns-iPad", ""});
    EXPECT_EQ(iconKind(row), devicekind::Kind::Tablet);
    row.Hostname = "desk";
    row.DeviceLabel = "smartphone (high)";
    EXPECT_EQ(iconKind(row), devicekind::Kind::Mobile);
}

// Each case gives the four row flags, the unenriched text, and the badge expected. An unenriched
// row shows a neutral badge with the given text, or none if that text is empty. An enriched row
// prefers Registered, then Randomized, then Virtualized, and shows nothing if none holds.
TEST(Rows, SignalBadge) {
    struct Case {
        bool enriched, vendorKnown, randomized, virtualized;
        const char* unenriched;
        Badge badge;
    };
    const Case cases[] = {
        {false, true, true, true, "Not enriched", {"Not enriched", badgeNeutral, true}},
        {false, false, false, false, "", {"", badgeNeutral, false}},
        {true, true, true, true, "x", {"Registered", badgePositive, true}},
        {true, false, true, true, "x", {"Randomized \u00B7 possible", badgeUncertain, true}},
        {true, false, false, true, "x", {"Virtualized", badgeNeutral, true}},
        {true, false, false, false, "x", {"", badgeNeutral, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signalBadgeFor(c.enriched, c.vendorKnown, c.randomized, c.virtualized, c.unenriched), c.badge);
    }
    const auto pending = scanned();
    // The same pending row shows "Not enriched" when the flag is false and no badge when it is
    // true.
    EXPECT_EQ(rowSignalBadge(pending, false), (Badge{"Not enriched", badgeNeutral, true}));
    EXPECT_FALSE(rowSignalBadge(pending, true).shown);
    auto privateVendor = scanned();
    // A registered result without an organization leaves VendorKnown false and sets no other
    // signal, so no badge shows.
    applyEnrichment(privateVendor, registeredAs(std::nullopt));
    EXPECT_FALSE(rowSignalBadge(privateVendor, true).shown);
}

// The headline prefers the given name with its surrounding whitespace trimmed; a whitespace-only
// name counts as none. A NewPrivate row drops the organization and falls back to the IP.
TEST(Rows, PresenceAndGivenNameMakeTheIdentity) {
    struct Case {
        const char* given;
        PresenceMark presence;
        const char* headline;
        Badge badge;
    };
    const Case cases[] = {
        {"", PresenceMark::Known, "Acme", {}},
        {"", PresenceMark::New, "Acme", {"New", badgeUncertain, true}},
        // A randomised address names no vendor, so none heads the row.
        {"", PresenceMark::NewPrivate, "10.0.0.9", {"New private address", badgeNeutral, true}},
        {"  Hall lamp ", PresenceMark::NewPrivate, "Hall lamp", {"New private address", badgeNeutral, true}},
        {" \t", PresenceMark::Known, "Acme", {}},
    };
    for (const auto& c : cases) {
        Row row;
        row.IP = "10.0.0.9";
        row.Organization = "Acme";
        row.GivenName = c.given;
        row.Presence = c.presence;
        SCOPED_TRACE(c.given);
        EXPECT_EQ(rowHeadline(row), c.headline);
        EXPECT_EQ(presenceBadge(row), c.badge);
    }
}

// The name a device announced heads its row when nobody named it and it has
// no host name; the line below then does not repeat it.
TEST(Rows, AnnouncedNameHeadsTheRowAndLeavesTheSubtitle) {
    // No host name, so the announced name in the hint heads the row and the subtitle stays empty.
    Row row = newRow({"10.0.0.25", "f4:f5:d8:3e:60:25", "", "Bedroom Speaker"});
    EXPECT_EQ(rowHeadline(row), "Bedroom Speaker");
    EXPECT_EQ(identitySubtitle(row), "");
    Result r = registeredAs("Google, Inc.");
    r.Device = {"smart_speaker", "high"};
    applyEnrichment(row, r);
    EXPECT_EQ(rowHeadline(row), "Bedroom Speaker");
    // After enrichment the headline still uses the announced name, and the subtitle holds only the
    // device label.
    EXPECT_EQ(identitySubtitle(row), "smart_speaker (high)");

    // Once a given name or a host name takes over, the announced name moves into the subtitle
    // after the device label.
    row.GivenName = "Shelf";
    EXPECT_EQ(rowHeadline(row), "Shelf");
    EXPECT_EQ(identitySubtitle(row), "smart_speaker (high) \u00B7 Bedroom Speaker");
    row.GivenName.clear();
    row.Hostname = "speaker.lan";
    EXPECT_EQ(identitySubtitle(row), "smart_speaker (high) \u00B7 Bedroom Speaker");

    // A guessed hint stays below the vendor.
    Row guessed = newRow({"10.0.0.12", "f4:f5:d8:3e:60:12", "", "Linux/macOS/Unix (TTL 64)"});
    applyEnrichment(guessed, registeredAs("Google, Inc."));
    EXPECT_EQ(rowHeadline(guessed), "Google, Inc.");
    EXPECT_EQ(identitySubtitle(guessed), "Linux/macOS/Unix (TTL 64)");

    // So do the scan's own note on an unchecked entry and a software banner from
    // an SSDP Server header; a slash alone does not make a banner.
    const struct {
        const char* hint;
        const char* headline;
    } banners[] = {
        {"Linux/4.9 UPnP/1.0 MediaRenderer/2.1", "Google, Inc."},
        {"Portable SDK for UPnP devices/1.6.22", "Google, Inc."},
        {"ExampleSDK/1.6", "Google, Inc."},
        {"AC/DC Room 1/2", "AC/DC Room 1/2"},
        {"Not re-checked: last seen 12 s before this scan", "Google, Inc."},
    };
    for (const auto& b : banners) {
        SCOPED_TRACE(b.hint);
        Row row = newRow({"10.0.0.20", "f4:f5:d8:3e:60:20", "", b.hint});
        applyEnrichment(row, registeredAs("Google, Inc."));
        EXPECT_EQ(rowHeadline(row), b.headline);
        // With no device label, a hint that heads the row leaves "-" as the subtitle; otherwise
        // the subtitle is the hint itself.
        EXPECT_EQ(identitySubtitle(row), b.headline == std::string_view(b.hint) ? "-" : b.hint);
    }
}

}  // namespace
}  // namespace qv::rows
