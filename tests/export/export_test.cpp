/*
 * Tests the export writers for CSV, JSON, nftables and Zeek, both against golden files and on
 * single edge cases. Overview rows are built with rows::newRow and applyEnrichment and handed to
 * writeCSV and writeJSON as pointers. The nftables and Zeek writers take ExportRecord lists made
 * by rowRecords or extractRecords, plus an ExportMeta for the header. Each writer returns an empty
 * value on success and an error when the stream fails. Tests that print times pin TZ to UTC first,
 * since header times are local.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>

#include "export/extract_text.h"
#include "export/header.h"
#include "export/records.h"
#include "export/writers.h"
#include "rows/row.h"

namespace qv::exports {
namespace {

using apiclient::Result;
using rows::Row;

// Golden files are compared byte for byte; QV_UPDATE_GOLDEN=1 rewrites them.
void expectGolden(const std::string& name, const std::string& actual) {
    // The golden directory comes from the QV_GOLDEN_DIR macro, joined with the file name.
    const std::string path = std::string(QV_GOLDEN_DIR) + "/" + name;
    // Any value of the variable, even "0", rewrites the file before reading, so the comparison
    // then passes. It still fails if the file cannot be created.
    if (std::getenv("QV_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path;
    // Reading in binary mode keeps every byte, \r included, for the exact comparison.
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(actual, expected) << name;
}

// 2026-12-15 13:04:05 UTC
const auto kWhen = std::chrono::system_clock::time_point(std::chrono::seconds(1797339845));

// The overview rows behind the golden files: each carries an edge case.
std::vector<Row> sampleRows() {
    std::vector<Row> rows;
    // Each row starts from a discovered Device. A non-null lookup fills a fresh Result that
    // applyEnrichment merges into the row just added; a null one leaves the row unenriched.
    auto add = [&](const discover::Device& d, std::function<void(Result&)> lookup) {
        rows.push_back(rows::newRow(d));
        if (lookup) {
            Result r;
            lookup(r);
            rows::applyEnrichment(rows.back(), r);
        }
    };
    add({"10.0.0.2", "aa:bb:cc:00:11:22", "nas", "_smb._tcp"}, [](Result& r) {
        r.Registered = true;
        r.Organization = "Acme, Inc.";  // a comma: quoted in CSV
        r.Device = {"nas", "high"};
    });
    // A name the user gave: an added JSON member; the other formats stay as they were.
    rows.back().GivenName = "Office NAS";
    rows.back().GivenNote = "in the cupboard";
    add({"10.0.0.3", "02:11:22:33:44:55", "", ""}, [](Result& r) {
        r.Organization = "Quote \"Q\" Ltd\tTabbed";  // quote and tab
        r.Randomization.Confidence = "likely";
        r.Virtualization = {true, "KVM"};
    });
    // No lookup, so the row stays pending. The leading space in its name must be quoted in CSV.
    add({"10.0.0.4", "AA:BB:CC:00:11:33", " spaced", ""}, nullptr);  // pending while signed in
    add({"10.0.0.5", "aa:bb:cc:00:11:44", "me", "This device"}, [](Result& r) {
        r.LocalVendorDerivation = {true, "Acme", "medium"};
        r.Virtualization = {true, "VMware"};
        r.Device = {"computer", "high"};
    });
    add({"10.0.0.6", "aa:bb:cc:00:11:55", "", "_ipp._tcp"}, [](Result& r) {
        r.Registered = true;
        // The comment passes 120 bytes inside the two-byte "é".
        r.Organization = std::string(114, 'v') + " Soci\xC3\xA9t\xC3\xA9";
    });
    // The five rows cover a registered vendor, an unregistered one with quotes and a tab, a
    // pending row, this device with a derived vendor, and a long name cut inside a multi-byte
    // character.
    return rows;
}

// The pointers stand for the visible rows and point into `rows`. That vector must outlive them and
// must not grow once they are taken.
std::vector<Row*> pointers(std::vector<Row>& rows) {
    std::vector<Row*> out;
    for (auto& r : rows) out.push_back(&r);
    return out;
}

std::vector<Result> sampleResults() {
    // Five results, one edge case each for the extract columns: registered, failed, locally
    // derived, registered without input or organization, and a bare invalid input.
    std::vector<Result> results(5);
    auto& registered = results[0];
    registered.Input = "AA-BB-CC-00-11-22";
    registered.MAC = "aa:bb:cc:00:11:22";
    registered.Valid = registered.Registered = true;
    registered.Organization = "Acme, Inc.";
    registered.Country = "US";
    registered.Device = {"smartphone", "high"};
    registered.Randomization.Confidence = "unlikely";

    auto& failed = results[1];
    failed.Input = "zz:zz";
    failed.Error = "invalid MAC address";

    auto& derived = results[2];
    derived.Input = "02:00:00:aa:bb:cc";
    derived.Valid = true;
    // A country of spaces counts as unknown, as ExtractTexts shows.
    derived.Country = "  ";
    derived.LocalVendorDerivation = {true, "Acme", "low"};
    derived.Randomization.Confidence = "likely";
    // A blank platform still counts as detected virtualization.
    derived.Virtualization = {true, " "};
    derived.SpecialUse = {true, "VRRP", std::nullopt};

    auto& privateVendor = results[3];
    // With no input, the MAC fills the first column in its place.
    privateVendor.MAC = "02:00:5e:00:01:01";  // no input echoed
    privateVendor.Valid = privateVendor.Registered = true;
    privateVendor.Country = "DE";
    privateVendor.Device = {"printer", ""};
    privateVendor.SpecialUse = {true, std::nullopt, std::nullopt};

    auto& invalid = results[4];
    // Neither valid nor registered, so its status reads "Invalid".
    invalid.Input = "\\.";
    return results;
}

class Export : public ::testing::Test {
protected:
    // Header times are local: pin the zone so the files are the same everywhere.
    void SetUp() override {
        // Overwrite flag 1 replaces any TZ already set, and tzset makes the local-time conversions
        // use it.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // The meta gives the time, 5 shown rows of 7, and a filter label for the header.
    const ExportMeta meta{kWhen, 5, 7, "Randomized MACs"};
};

TEST_F(Export, OverviewFilesMatchTheirGoldenCopies) {
    auto rows = sampleRows();
    const auto visible = pointers(rows);
    std::ostringstream csv, json, nft, zeek;

    EXPECT_FALSE(writeCSV(csv, visible, true));
    EXPECT_FALSE(writeJSON(json, visible));
    EXPECT_FALSE(writeNftables(nft, rowRecords(visible, true), meta));
    EXPECT_FALSE(writeZeek(zeek, rowRecords(visible, true), meta));

    expectGolden("overview.csv", csv.str());
    expectGolden("overview.json", json.str());
    expectGolden("overview.nft", nft.str());
    expectGolden("overview.zeek", zeek.str());
}

TEST_F(Export, ExtractFilesMatchTheirGoldenCopies) {
    const auto results = sampleResults();
    std::ostringstream csv, json, nft, zeek;

    EXPECT_FALSE(writeExtractCSV(csv, results));
    EXPECT_FALSE(writeExtractJSON(json, results));
    // The failed result and "\\." are no MAC addresses and stay out of the set.
    EXPECT_FALSE(writeNftables(nft, extractRecords(results), {kWhen, 5, 5, ""}));
    // The extract headers use the same time, with 5 of 5 and no filter.
    EXPECT_FALSE(writeZeek(zeek, extractRecords(results), {kWhen, 5, 5, ""}));

    expectGolden("extract.csv", csv.str());
    expectGolden("extract.json", json.str());
    expectGolden("extract.nft", nft.str());
    expectGolden("extract.zeek", zeek.str());
}

// A field is quoted for a comma, a quote (doubled), CR, LF, any leading Unicode white space or a
// bare "\." value. A trailing space alone needs no quotes.
TEST(ExportCSV, QuotesOnlyWhatNeedsIt) {
    const struct {
        const char* field;
        const char* written;
    } cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {" lead", "\" lead\""},
        {"\tlead", "'\tlead"},  // defused, and so no longer led by white space
        {"\xC2\xA0lead", "\"\xC2\xA0lead\""},  // any Unicode white space
        {"trail ", "trail "},
        {"\\.", "\"\\.\""},
        {"\\.x", "\\.x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Row row = rows::newRow({"ip", "mac", c.field, ""});
        std::ostringstream out;
        EXPECT_FALSE(writeCSV(out, {&row}, true));
        const std::string text = out.str();
        // Skips the header line. The row then reads IP, name, MAC, the vendor placeholder shown
        // while no lookup has run, and empty Device and Signal.
        const auto line = text.substr(text.find('\n') + 1);
        EXPECT_EQ(line, std::string("ip,") + c.written + ",mac,looking up\u2026,,\n");
    }
}

TEST_F(Export, NftablesEdgeCases) {
    std::ostringstream none, one;
    // With no records, the set has no elements block, and the header counts come from the meta.
    EXPECT_FALSE(writeNftables(none, {}, {kWhen, 0, 0, ""}));
    EXPECT_EQ(none.str(),
              "#!/usr/sbin/nft -f\n# quorvalan export - 2026-12-15 13:04:05\n# 0 of 0 rows\n\n"
              "table bridge quorvalan {\n\tset quorvalan_devices {\n\t\ttype ether_addr\n\t}\n}\n");

    EXPECT_FALSE(writeNftables(one, {{"AA:BB:CC:00:11:22", "", "", "", ""}}, {kWhen, 1, 1, ""}));
    // The MAC is written lowercased, two tabs deeper than the set's own lines.
    EXPECT_NE(one.str().find("\t\telements = {\n\t\t\taa:bb:cc:00:11:22\n\t\t}\n"), std::string::npos) << one.str();

    // Loaded by root: a "MAC" that could carry nft syntax is left out.
    std::ostringstream injected;
    EXPECT_FALSE(writeNftables(injected, {{"aa:bb }\n} table ip x {", "", "", "", ""}}, {kWhen, 1, 1, ""}));
    // The first header count is the number of elements actually written, not the meta's. The
    // rejected MAC turns "1 of 1" into "0 of 1", and the rest is byte for byte the empty file.
    EXPECT_EQ(injected.str(), none.str().replace(none.str().find("0 of 0"), 6, "0 of 1"));
}

// nftablesMAC accepts colon, dash, dotted three-group and bare twelve-digit forms, pads
// single-digit groups and trims surrounding white space. It returns nothing for anything else,
// such as five or eight bytes, mixed separators or trailing syntax.
TEST(ExportNftables, EveryElementInColonForm) {
    const struct {
        const char* text;
        const char* mac;  // nullptr: left out
    } cases[] = {
        {"00:1a:2b:3c:4d:5e", "00:1a:2b:3c:4d:5e"},
        {"00-1A-2B-3C-4D-5E", "00:1a:2b:3c:4d:5e"},
        {"f4bd.9e00.0001", "f4:bd:9e:00:00:01"},
        {"F4BD9E000001", "f4:bd:9e:00:00:01"},
        {"0:1a:2b:3:4d:5e", "00:1a:2b:03:4d:5e"},
        {" aa:bb:cc:dd:ee:ff\t", "aa:bb:cc:dd:ee:ff"},
        {"", nullptr},
        {"zz:zz", nullptr},
        {"\\.", nullptr},
        {"aa:bb:cc:dd:ee", nullptr},            // five bytes
        {"aa:bb:cc:dd:ee:ff:00:11", nullptr},   // an EUI-64
        {"aa:bb-cc:dd:ee:ff", nullptr},         // mixed separators
        {"aa::bb:cc:dd:ee", nullptr},
        {"aabb.ccdd.eef", nullptr},
        {"f4bd9e00000", nullptr},
        {"aa:bb:cc:dd:ee:fg", nullptr},
        {"aa:bb:cc:dd:ee:ff }", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto mac = nftablesMAC(c.text);
        EXPECT_EQ(mac.has_value(), c.mac != nullptr);
        if (mac && c.mac) {
            EXPECT_EQ(*mac, c.mac);
        }
    }
    // nonMACRecords counts records whose MAC text nftablesMAC rejects. Here "zz" and the empty one
    // fail, giving 2.
    EXPECT_EQ(nonMACRecords({{"00-1a-2b-3c-4d-5e", "", "", "", ""}, {"zz", "", "", "", ""}, {"", "", "", "", ""}}), 2u);
}

// Whether `nft` can run in a new user and network namespace, where a check
// needs no privileges and touches no real rule set.
bool canCheckNftables() { return std::system("unshare -Urn nft list tables >/dev/null 2>&1") == 0; }

// `nft -c -f` on `script` in such a namespace: true when nft accepts it,
// with nft's output in `output`.
bool nftAccepts(const std::string& script, std::string& output) {
    // The process id in the name keeps test runs in parallel processes from sharing one file.
    const auto file = std::filesystem::temp_directory_path() / ("qv-export-" + std::to_string(::getpid()) + ".nft");
    std::ofstream(file, std::ios::binary) << script;
    // -c only checks the script. unshare -U with -r maps the caller to root in a new user
    // namespace, and -n gives an empty network namespace, so no host rule set is touched.
    const std::string run = "unshare -Urn nft -c -f '" + file.string() + "' 2>&1";
    output.clear();
    // stderr is merged by 2>&1, so nft's error messages land in `output`.
    FILE* pipe = ::popen(run.c_str(), "r");
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // A failed popen counts as rejection via -1. Otherwise pclose's status is zero only when nft
    // exited with 0.
    const int status = pipe ? ::pclose(pipe) : -1;
    std::filesystem::remove(file);
    return status == 0;
}

TEST_F(Export, NftablesFilesLoad) {
    auto rows = sampleRows();
    // An empty MAC gives no element, so the header says "5 of 6".
    rows.push_back(rows::newRow({"10.0.0.7", "", "no-arp", ""}));  // a host whose MAC never resolved
    auto results = sampleResults();
    results[1].Input = "f4bd.9e00.0001";
    results[2].Input = "00-1a-2b-3c-4d-5e";
    // The same address again, written another way: one element, the first.
    results.push_back(results[2]);
    results.back().Input = "00:1A:2B:3C:4D:5E";
    // This vendor must not appear anywhere, which shows the first element's comment was the one
    // kept.
    results.back().Organization = "Second Vendor";
    std::ostringstream overview, extract;
    ASSERT_FALSE(writeNftables(overview, rowRecords(pointers(rows), true), {kWhen, 6, 6, ""}));
    ASSERT_FALSE(writeNftables(extract, extractRecords(results), {kWhen, 6, 6, ""}));
    EXPECT_NE(overview.str().find("# 5 of 6 rows"), std::string::npos);
    EXPECT_NE(extract.str().find("\t\t\tf4:bd:9e:00:00:01 comment"), std::string::npos) << extract.str();
    const std::string text = extract.str();
    const auto first = text.find("\t\t\t00:1a:2b:3c:4d:5e comment");
    EXPECT_NE(first, std::string::npos) << text;
    // `first` points at the first of three tabs, so first + 4 lies inside the MAC just found. Any
    // later hit would be a second element for the same address.
    EXPECT_EQ(text.find("00:1a:2b:3c:4d:5e", first + 4), std::string::npos) << text;
    EXPECT_EQ(text.find("Second Vendor"), std::string::npos) << text;

    // Without unshare or nft the load check is skipped. Only when CI is exactly "true" does that
    // fail the test instead.
    if (!canCheckNftables()) {
        const char* ci = std::getenv("CI");
        if (ci && std::string_view(ci) == "true") FAIL() << "CI must check the nftables exports: unshare or nft missing";
        GTEST_SKIP() << "unshare or nft unavailable";
    }
    for (const auto& script : {overview.str(), extract.str()}) {
        std::string output;
        EXPECT_TRUE(nftAccepts(script, output)) << output << "\n" << script;
    }
}

TEST_F(Export, ZeekEscapesWhatCouldSplitARecordOrReachATerminal) {
    const struct {
        std::string text, written;
    } cases[] = {
        {"Line\nbreak\r\nvendor", "Line\\x0abreak\\x0d\\x0avendor"},
        {"Tab\tinside", "Tab\\x09inside"},
        {"back\\slash \\x41", "back\\x5cslash \\x5cx41"},
        {"esc \x1b[31mred\x1b[0m", "esc \\x1b[31mred\\x1b[0m"},
        {"del\x7f and C1 \xC2\x9B", "del\\x7f and C1 \\xc2\\x9b"},
        {"bad \xff byte", "bad \\xff byte"},
        {"Soci\xC3\xA9t\xC3\xA9 \"Q\" =1+2", "Soci\xC3\xA9t\xC3\xA9 \"Q\" =1+2"},  // printable text stays
    };
    for (const auto& c : cases) {
        std::ostringstream zeek;
        // The record puts a mixed-case MAC first, then text in the vendor field, and leaves the
        // three other fields empty.
        EXPECT_FALSE(writeZeek(zeek, {{"AA:BB:CC:00:11:22", c.text, "", "", ""}}, {kWhen, 1, 1, ""}));
        // Fields are tab-separated, and empty ones are written as "-". A backslash becomes \x5c so
        // that literal "\x41" text cannot read as an escape. Both bytes of the C1 character and
        // the invalid 0xff byte are escaped, while valid printable UTF-8 and quotes stay.
        EXPECT_TRUE(zeek.str().ends_with("\nAA:BB:CC:00:11:22\t" + c.written + "\t-\t-\t-\n")) << zeek.str();
    }
}

// A cell starting with '=', '+', '-', '@', tab or CR gets a leading apostrophe. Normal CSV quoting
// then still applies, so the CR and the doubled quotes force quotes around it.
TEST(ExportCSV, TextsFromOutsideCannotBecomeFormulas) {
    const struct {
        std::string text, cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x.example\",\"y\")", "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"y\"\")\""},
        {"+SUM(A1:A9)", "'+SUM(A1:A9)"},
        {"-2+3", "'-2+3"},
        {"@A1", "'@A1"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"-", "-"},          // our placeholder, no formula
        {"Acme =1", "Acme =1"},  // only the first character counts
        {"", ""},
    };
    for (const auto& c : cases) {
        Result r;
        r.Input = "aa:bb:cc:dd:ee:ff";
        r.Organization = c.text;
        r.Country = c.text;
        std::ostringstream csv;
        EXPECT_FALSE(writeExtractCSV(csv, {r}));
        // The extract CSV shows an empty country as "Unknown" but leaves an empty vendor empty.
        const auto country = c.text.empty() ? std::string("Unknown") : c.cell;
        const auto vendor = c.text.empty() ? std::string() : c.cell;
        // The device is "Unknown" and the status "Invalid", since the result is neither valid nor
        // registered.
        EXPECT_EQ(csv.str().substr(csv.str().find('\n') + 1),
                  "aa:bb:cc:dd:ee:ff," + vendor + "," + country + ",Unknown,Invalid\n")
            << c.text;

        std::vector<Row> rows{rows::newRow({"10.0.0.9", "aa:bb:cc:dd:ee:ff", c.text, ""})};
        std::ostringstream overview;
        EXPECT_FALSE(writeCSV(overview, pointers(rows), false));
        EXPECT_EQ(overview.str().substr(overview.str().find('\n') + 1).substr(0, 9 + c.cell.size() + 1),
                  "10.0.0.9," + c.cell + ",")
            << c.text;
    }
}

TEST(ExportText, CommentAndItsSanitising) {
    // Only the non-empty fields after the MAC are joined with " / ". With all of them empty, the
    // comment is empty.
    EXPECT_EQ(comment({"m", "Acme", "", "10.0.0.1", "note"}), "Acme / 10.0.0.1 / note");
    EXPECT_EQ(comment({"m", "", "", "", ""}), "");
    // Double quotes become single, the newline becomes a space, and the ends are trimmed of spaces
    // and tabs.
    EXPECT_EQ(sanitizeNftComment("  say \"hi\"\nthere \t"), "say 'hi' there");
    // 119 x's and the two-byte é: the 120-byte cut keeps only the é's first byte, 0xC3.
    const std::string cut = sanitizeNftComment(std::string(119, 'x') + "\xC3\xA9" + "tail");
    EXPECT_EQ(cut.size(), 120u);
    EXPECT_EQ(cut.back(), '\xC3');  // bytes, not characters
}

TEST(ExportText, HeaderLinesAndFileName) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(headerLines({kWhen, 3, 5, ""}), (std::array<std::string, 2>{"quorvalan export - 2026-12-15 13:04:05", "3 of 5 rows"}));
    // The second line names the filter only when one is set.
    EXPECT_EQ(headerLines({kWhen, 3, 5, "Randomized MACs"})[1], "3 of 5 rows (filter: Randomized MACs)");
    EXPECT_EQ(defaultExportName("nft", kWhen), "quorvalan-scan-2026-12-15-130405.nft");
    setenv("TZ", "CET-1", 1);
    tzset();
    // File names use local time. "CET-1" is one hour east of UTC, so the same instant turns 130405
    // into 140405.
    EXPECT_EQ(defaultExportName("csv", kWhen), "quorvalan-scan-2026-12-15-140405.csv");
}

TEST(ExportText, ExtractTexts) {
    const auto results = sampleResults();
    using Columns = std::array<std::string, 5>;
    EXPECT_EQ(extractResultColumns(results[0]),
              (Columns{"AA-BB-CC-00-11-22", "Acme, Inc.", "US", "smartphone (high)", "Registered"}));
    EXPECT_EQ(extractResultColumns(results[1]), (Columns{"zz:zz", "invalid MAC address", "Unknown", "Unknown", "Error"}));
    // A locally derived vendor shows as unregistered. Its derived name and a word for the "low"
    // confidence go in parentheses.
    EXPECT_EQ(extractResultColumns(results[2]),
              (Columns{"02:00:00:aa:bb:cc", "Unregistered (Acme - possible)", "Unknown", "Unknown", "Unregistered"}));
    // A registered result with no organization gets its own vendor text. A device with an empty
    // confidence shows without parentheses.
    EXPECT_EQ(extractResultColumns(results[3]),
              (Columns{"02:00:5e:00:01:01", "Private or unnamed vendor", "DE", "printer", "Registered"}));
    EXPECT_EQ(extractResultColumns(results[4]), (Columns{"\\.", "Unregistered", "Unknown", "Unknown", "Invalid"}));

    // Virtualization with no flag set reads "Not detected". A special use without a name reads
    // "Detected".
    EXPECT_EQ(extractVirtualization(results[0]), "Not detected");
    EXPECT_EQ(extractVirtualization(results[2]), "Detected");  // a blank platform
    EXPECT_EQ(extractSpecialUse(results[2]), "VRRP");
    EXPECT_EQ(extractSpecialUse(results[3]), "Detected");
    // valueOr keeps a value holding visible characters, spaces and all. A value of white space
    // only, no-break space included, falls back, as does no value.
    EXPECT_EQ(valueOr(std::string(" x "), "-"), " x ");
    EXPECT_EQ(valueOr(std::string("\xC2\xA0"), "-"), "-");
    EXPECT_EQ(valueOr(std::nullopt, "-"), "-");

    // Matching ignores case and looks only at the shown columns: vendor text, the "Unknown"
    // placeholder and the input as typed.
    EXPECT_TRUE(extractResultMatchesQuery("acme, inc", results[0]));
    EXPECT_TRUE(extractResultMatchesQuery("unknown", results[1]));
    EXPECT_TRUE(extractResultMatchesQuery("aa-bb", results[0]));
    EXPECT_FALSE(extractResultMatchesQuery("likely", results[2]));  // randomization is no column
}

// Accepts `room` bytes, then fails every write.
class FullDisk : public std::streambuf {
public:
    // Blocks go to xsputn. With no put area set up, single characters reach overflow, which
    // refuses each one.
    explicit FullDisk(std::size_t room) : room_(room) {}
    std::string written;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // `written` never grows past room_, so the subtraction cannot wrap. A short count sets
        // badbit on the owning ostream.
        const auto take = std::min<std::size_t>(room_ - written.size(), static_cast<std::size_t>(n));
        written.append(s, take);
        return static_cast<std::streamsize>(take);
    }
    int_type overflow(int_type) override { return traits_type::eof(); }

private:
    std::size_t room_;
};

TEST_F(Export, WriteErrorsAreReportedAndCSVStopsAtTheFirst) {
    auto rows = sampleRows();
    const auto visible = pointers(rows);
    FullDisk disk(60);
    std::ostream out(&disk);

    // 60 bytes hold the 49-byte header line but not the first row, so the write fails inside the
    // rows.
    auto err = writeCSV(out, visible, true);

    ASSERT_TRUE(err);
    EXPECT_EQ(err->message(), "export: writing CSV failed");
    // Nothing beyond the first failed write reaches the buffer, so the total stays within the 60
    // bytes.
    EXPECT_EQ(disk.written.substr(0, 49), "IP Address,Name,MAC Address,Vendor,Device,Signal\n");
    EXPECT_LE(disk.written.size(), 60u);

    // The unary plus turns each captureless lambda into a plain function pointer, giving both the
    // same type for the initializer list.
    for (auto write : {+[](std::ostream& o, const std::vector<ExportRecord>& r, const ExportMeta& m) { return writeNftables(o, r, m); },
                       +[](std::ostream& o, const std::vector<ExportRecord>& r, const ExportMeta& m) { return writeZeek(o, r, m); }}) {
        // 10 bytes cannot hold even the header, so each writer must return an error.
        FullDisk tiny(10);
        std::ostream o(&tiny);
        EXPECT_TRUE(write(o, rowRecords(visible, true), meta));
    }
    FullDisk tiny(10);
    std::ostream o(&tiny);
    // The JSON writer reports the same short write.
    EXPECT_TRUE(writeJSON(o, visible));
}

}  // namespace
}  // namespace qv::exports
