/*
 * Checks how rows are chosen for display: visibleRows keeps, in their stored order, the rows that
 * pass a device filter and whose stored text fields contain the trimmed search, ignoring case.
 * Also covers the filter labels and notes, the canonical MAC form, the headline chosen for a
 * device, and small helpers for words and white space.
 */
#include "rows/filter.h"

#include <gtest/gtest.h>

#include "rows/identity.h"
#include "rows/text.h"
#include "rows/words.h"

namespace qv::rows {
namespace {

// Only the fields the filters read are set; the rest stay default.
std::unique_ptr<Row> makeRow(std::string ip, bool enriched, bool vendorKnown, bool randomized, bool virtualized) {
    auto row = std::make_unique<Row>();
    row->IP = std::move(ip);
    row->Enriched = enriched;
    row->VendorKnown = vendorKnown;
    row->Randomized = randomized;
    row->Virtualized = virtualized;
    return row;
}

// One row per situation the filters tell apart, in a known order.
RowList sampleRows() {
    RowList rows;
    rows.push_back(makeRow("pending", false, false, false, false));
    rows.push_back(makeRow("registered", true, true, false, false));
    rows.push_back(makeRow("registered+randomized", true, true, true, false));
    rows.push_back(makeRow("unregistered", true, false, false, false));
    rows.push_back(makeRow("randomized", true, false, true, false));
    rows.push_back(makeRow("vm", true, true, false, true));
    // These presence marks put the registered row and the randomized row under filterNew.
    rows[1]->Presence = PresenceMark::New;
    rows[4]->Presence = PresenceMark::NewPrivate;
    return rows;
}

std::vector<std::string> ips(const std::vector<Row*>& rows) {
    std::vector<std::string> out;
    for (const Row* r : rows) out.push_back(r->IP);
    return out;
}

TEST(RowFilter, EachFilterKeepsItsRows) {
    using V = std::vector<std::string>;
    const auto rows = sampleRows();
    struct Case {
        DeviceFilter filter;
        V kept;
    };
    // filterReal keeps enriched rows with a known vendor that are not randomized, so the virtual
    // machine row counts as real. filterUnregistered keeps enriched rows with no known vendor that
    // are not randomized. An unknown value such as 42 keeps every row.
    const Case cases[] = {
        {filterAll, {"pending", "registered", "registered+randomized", "unregistered", "randomized", "vm"}},
        {filterRandomized, {"registered+randomized", "randomized"}},
        {filterReal, {"registered", "vm"}},
        {filterUnregistered, {"unregistered"}},
        {filterVirtualized, {"vm"}},
        {filterOther, {"pending"}},
        {filterNew, {"registered", "randomized"}},  // a new private address is new too
        {static_cast<DeviceFilter>(42), {"pending", "registered", "registered+randomized", "unregistered", "randomized", "vm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.filter));
        EXPECT_EQ(ips(visibleRows(rows, "", c.filter)), c.kept);
    }
}

TEST(RowFilter, SearchLooksAtStoredFieldsOnly) {
    RowList rows;
    auto add = [&](auto fill) {
        auto row = std::make_unique<Row>();
        fill(*row);
        rows.push_back(std::move(row));
    };
    add([](Row& r) { r.IP = "10.0.0.1"; r.MAC = "aa:bb:cc:00:11:22"; });
    add([](Row& r) { r.IP = "10.0.0.2"; r.Organization = "unregistered"; r.PossibleOrganization = "Acme"; });
    // Explanation holds the same word as the row above's possible organization, so a search for
    // that word shows that Explanation is not searched.
    add([](Row& r) { r.IP = "10.0.0.3"; r.LocalHint = "This device"; r.Explanation = "Acme explains"; });
    add([](Row& r) { r.IP = "10.0.0.4"; r.Organization = "\xC3\x85RHUS M\xC3\x98LLE"; r.Enriched = true; });
    add([](Row& r) { r.IP = "10.0.0.5"; r.DeviceLabel = "printer (high)"; r.Notes = "virtualized: KVM"; });
    add([](Row& r) { r.IP = "10.0.0.6"; r.GivenName = "Kitchen Speaker"; r.GivenNote = "behind the fridge"; });

    using V = std::vector<std::string>;
    const struct {
        const char* search;
        V found;
    } cases[] = {
        {"  AA:BB \t", {"10.0.0.1"}},
        {"acme", {"10.0.0.2"}},  // the possible organization; Explanation is not searched
        {"THIS DEVICE", {"10.0.0.3"}},
        {"looking up", {}},      // a display text, never stored
        {"\xC3\xA5rhus m\xC3\xB8", {"10.0.0.4"}},
        {"\xC3\x85RHUS", {"10.0.0.4"}},
        {"kvm", {"10.0.0.5"}},
        {"PRINTER (", {"10.0.0.5"}},
        {"kitchen", {"10.0.0.6"}},  // the name the user gave
        {"FRIDGE", {"10.0.0.6"}},   // and its note
        {"10.0.0.", {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"}},
        {"\xC2\xA0 \xE3\x80\x80", {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"}},  // only white space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(ips(visibleRows(rows, c.search, filterAll)), c.found);
    }
    // filterOther keeps only rows not yet enriched, so the fourth row, the only enriched one here,
    // drops out of the search result.
    EXPECT_EQ(ips(visibleRows(rows, "10.0.0", filterOther)), (V{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.5", "10.0.0.6"}));
}

TEST(RowFilter, EveryRowIsTheSameObjectsInOrder) {
    const auto rows = sampleRows();
    const auto all = visibleRows(rows, " ", filterAll);
    ASSERT_EQ(all.size(), rows.size());
    // visibleRows returns pointers into the list, not copies, and a search of one space counts as
    // no search.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(all[i], rows[i].get());
}

TEST(RowFilter, FilterLabelsAndNotes) {
    EXPECT_EQ(filterFromLabel(deviceFilterLabels, "Virtualized / VM"), filterVirtualized);
    EXPECT_EQ(filterFromLabel(deviceFilterLabels, "Not yet enriched"), filterOther);
    EXPECT_EQ(filterFromLabel(deviceFilterLabels, "New devices"), filterNew);
    // Labels match exactly, case included; a label that matches none, or an empty one, falls back
    // to filterAll.
    EXPECT_EQ(filterFromLabel(deviceFilterLabels, "virtualized / vm"), filterAll);
    EXPECT_EQ(filterFromLabel(deviceFilterLabels, ""), filterAll);
    EXPECT_EQ(filterNote(filterAll), "");
    EXPECT_EQ(filterNote(filterRandomized), "Randomized MACs");
    EXPECT_EQ(filterNote(static_cast<DeviceFilter>(9)), "");
}

TEST(RowText, CanonicalMAC) {
    for (const char* mac : {"AA-BB-CC-00-11-22", "aa:bb:cc:00:11:22", "aabb.cc00.1122", " \tAA:bb:CC:00:11:22\n"}) {
        // Separators and surrounding white space are dropped and the hex digits lowered, leaving
        // twelve digits.
        EXPECT_EQ(canonicalMAC(mac), "aabbcc001122") << mac;
    }
    // Text that is not a MAC comes back unchanged rather than empty.
    EXPECT_EQ(canonicalMAC("not a mac"), "not a mac");
    EXPECT_EQ(canonicalMAC(""), "");
}

TEST(RowText, DeviceHeadline) {
    struct Case {
        const char *hostname, *hint, *vendor, *headline;
    };
    // The trimmed hostname wins, then a trimmed hint the device announced, then the trimmed vendor
    // unless it is one of the lower-case unregistered or private texts, and otherwise the address,
    // passed through as it is. Hints that come from a TTL guess, a ping note, this computer, a
    // service type or a software banner never become the headline. The match on unregistered is
    // case-sensitive.
    const Case cases[] = {
        {"  nas  ", "Living Room", "Acme", "nas"},
        {" ", "", " Acme ", "Acme"},
        {"", "", "unregistered", " 10.0.0.1 "},
        {"", "", "unregistered (Acme - possible)", " 10.0.0.1 "},
        {"", "", "(private/unnamed vendor)", " 10.0.0.1 "},
        {"", "", "Unregistered", "Unregistered"},
        {"", "", "", " 10.0.0.1 "},  // the address is not trimmed
        // What a device announced beats its vendor; what the scan guessed or a software banner does not.
        {"", " Bedroom Speaker ", "Google, Inc.", "Bedroom Speaker"},
        {"", "ExampleSDK/1.6", "", " 10.0.0.1 "},
        {"", "Linux/macOS/Unix (TTL 64)", "Acme", "Acme"},
        {"", "network device (TTL 255)", "", " 10.0.0.1 "},
        {"", "No ping reply (answered ARP)", "Acme", "Acme"},
        {"", "This device", "Acme", "Acme"},
        {"", "googlecast._tcp", "Acme", "Acme"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deviceHeadline(c.hostname, c.hint, c.vendor, " 10.0.0.1 "), c.headline) << c.hint << " / " << c.vendor;
    }
}

TEST(RowText, WordsAndWhiteSpace) {
    // Only a count of exactly one takes the singular.
    EXPECT_EQ(pluralDevices(0), "0 devices");
    EXPECT_EQ(pluralDevices(1), "1 device");
    EXPECT_EQ(pluralDevices(12), "12 devices");
    EXPECT_EQ(nonEmpty({"", "a", "", "b", ""}), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(trimSpace("\xC2\xA0 x y\xE2\x80\xA8\xE3\x80\x80"), "x y");
    // Bytes that are not valid UTF-8 stop the trim, so nothing around them is removed.
    EXPECT_EQ(trimSpace("\xFF x \xFF"), "\xFF x \xFF");
    EXPECT_EQ(lowerText("\xC3\x89T\xC3\x89 \xCE\xA3 \xFF"), "\xC3\xA9t\xC3\xA9 \xCF\x83 \xFF");
}

}  // namespace
}  // namespace qv::rows
