/*
 * Checks that saving picks the writer from the file extension. For every entry of exportFormats,
 * writeOverview must produce exactly what the matching writer produces when called directly, and
 * writeExtract must write something. An unknown extension returns an error and writes nothing. The
 * status line and the notes about items left out of an nftables export are checked as well.
 */
#include "export/save.h"

#include <gtest/gtest.h>

#include <sstream>

#include "export/records.h"
#include "export/writers.h"

namespace qv::exports {
namespace {

TEST(ExportSave, TheExtensionSelectsTheWriter) {
    rows::Row row = rows::newRow({"10.0.0.2", "aa:bb:cc:00:11:22", "nas", ""});
    const std::vector<rows::Row*> visible{&row};
    // One default result is enough, because the extract output is only checked for being
    // non-empty.
    const std::vector<apiclient::Result> results(1);
    // The same meta goes to both paths, so any difference in output comes from the writer choice
    // alone.
    const ExportMeta meta{std::chrono::system_clock::time_point(), 1, 1, ""};

    for (const auto& format : exportFormats) {
        SCOPED_TRACE(format.Ext);
        std::ostringstream viaSave, direct;
        // A false return means no error; an unknown format returns an error object instead, as the
        // end of the test shows.
        EXPECT_FALSE(writeOverview(viaSave, format.Ext, visible, true, meta));
        // A format without a branch here leaves direct empty, so the comparison below would fail
        // for it.
        if (format.Ext == "csv") writeCSV(direct, visible, true);
        if (format.Ext == "json") writeJSON(direct, visible);
        if (format.Ext == "nft") writeNftables(direct, rowRecords(visible, true), meta);
        if (format.Ext == "zeek") writeZeek(direct, rowRecords(visible, true), meta);
        EXPECT_EQ(viaSave.str(), direct.str());
        EXPECT_FALSE(viaSave.str().empty());

        std::ostringstream extract;
        EXPECT_FALSE(writeExtract(extract, format.Ext, results, meta));
        EXPECT_FALSE(extract.str().empty());
    }
    std::ostringstream out;
    // The message quotes the rejected extension, and the stream stays empty, so no partial output
    // is written before the check.
    EXPECT_EQ(writeOverview(out, "xlsx", visible, true, meta)->message(), "export: unknown format \"xlsx\"");
    EXPECT_EQ(out.str(), "");
}

// Only the file name of the path is kept, a count of 1 takes the singular, and "3 of 5" appears
// when fewer devices are exported than exist.
TEST(ExportSave, StatusLine) {
    EXPECT_EQ(exportedStatus(5, 5, "/home/me/quorvalan-scan-2026-12-15-130405.csv"),
              "Exported 5 devices to quorvalan-scan-2026-12-15-130405.csv.");
    EXPECT_EQ(exportedStatus(1, 1, "one.json"), "Exported 1 device to one.json.");
    EXPECT_EQ(exportedStatus(3, 5, "/tmp/x/devices.nft"), "Exported 3 of 5 devices to devices.nft.");
}

// The dashed form "00-1a-2b-3c-4d-5e" counts as a MAC address, while "zz:zz" and "not a mac" do
// not, which gives 2 left out for nft. The csv and zeek formats leave nothing out. Each note
// begins with a space so it can follow the status line, and a count of zero gives an empty note.
TEST(ExportSave, AnNftablesSetLeavesOutWhatIsNoMACAndSaysSo) {
    rows::Row resolved = rows::newRow({"10.0.0.2", "aa:bb:cc:00:11:22", "", ""});
    rows::Row unresolved = rows::newRow({"10.0.0.3", "", "", ""});
    const std::vector<rows::Row*> visible{&resolved, &unresolved};
    std::vector<apiclient::Result> results(3);
    results[0].Input = "00-1a-2b-3c-4d-5e";
    results[1].Input = "zz:zz";
    results[2].Input = "not a mac";

    EXPECT_EQ(overviewLeftOut("nft", visible), 1u);
    EXPECT_EQ(overviewLeftOut("csv", visible), 0u);
    EXPECT_EQ(extractLeftOut("nft", results), 2u);
    EXPECT_EQ(extractLeftOut("zeek", results), 0u);
    EXPECT_EQ(overviewLeftOutNote(0), "");
    EXPECT_EQ(overviewLeftOutNote(1), " 1 device without a MAC address was left out.");
    EXPECT_EQ(extractLeftOutNote(1), " 1 result that is not a MAC address was left out.");
    EXPECT_EQ(extractLeftOutNote(2), " 2 results that are not MAC addresses were left out.");
}

}  // namespace
}  // namespace qv::exports
