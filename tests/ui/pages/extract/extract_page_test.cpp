// The extract page against a scripted lookup service on loopback.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTableView>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>

#include "loopback_server.h"
#include "ui/delegates/table_roles.h"
#include "ui/pages/extract/extract_details_dialog.h"
#include "ui/widgets/badge_tone.h"
#include "ui/widgets/embedded_progress.h"
#include "ui/pages/extract/extract_fixture.h"
#include "ui/widgets/sidebar_nav_button.h"

namespace qv::ui {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;
using nlohmann::json;

// One result per line that starts with an address (a word with a colon): the
// address is the input, and the words after it set fields ("registered",
// "error", "random", "vm").
json resultFor(const std::string& line) {
    std::istringstream words(line);
    std::string input;
    words >> input;
    // The first word becomes both "input" and "mac" exactly as typed. Each result starts out valid
    // and unregistered.
    json r = {{"input", input}, {"mac", input}, {"valid", true}, {"registered", false}};
    for (std::string word; words >> word;) {
        // "registered" also sets the organization and country that the page shows as vendor and
        // country. Several keywords can be combined: "3a:00:00:00:00:03 random vm" gets both
        // randomization and virtualization. Unknown words are ignored.
        if (word == "registered") {
            r["registered"] = true;
            r["organization"] = "Dell Inc.";
            r["country"] = "US";
        } else if (word == "error") {
            r["error"] = "lookup timed out";
        } else if (word == "random") {
            r["randomization"] = {{"confidence", "likely"}};
        } else if (word == "vm") {
            r["virtualization"] = {{"detected", true}, {"platform", "QEMU/KVM"}};
        }
    }
    return r;
}

// The extraction endpoint on loopback: answers each text with a result per
// line (or with `failWith`), records the texts, and can hold its answers.
class ExtractService {
public:
    ExtractService() {
        // The handler runs on the loopback server's thread, not the test's. It may block while
        // held, which lets the test thread inspect the page while it is extracting.
        srv_.server().Post("/v1/mac/extract", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string text = json::parse(req.body).at("text");
            {
                std::unique_lock guard(lock_);
                texts_.push_back(text);
                // The text is recorded before the wait, so texts() sees a held request at once;
                // the tests poll for this. The wait is capped at 10 seconds, so a test that never
                // releases still lets the request finish.
                released_.wait_for(guard, 10s, [this] { return !hold_; });
            }
            // failWith is read only after the hold ends. Setting it while a request is held
            // therefore still decides that request's answer.
            if (failWith) {
                res.status = failWith;
                // The page shows the body's "error" text. For example, 503 becomes "Extraction
                // failed: apiclient: service unavailable (HTTP 503)".
                res.set_content(R"({"error":"service unavailable"})", "application/json");
                return;
            }
            json results = json::array();
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                std::string first;
                // A line yields a result only if its first word contains a colon; `>>` skips any
                // leading spaces. "no addresses here" gives an empty array, while "fe80::1" and
                // "something:else" each give a result. Duplicates are not merged here.
                if (words >> first && first.find(':') != std::string::npos) results.push_back(resultFor(line));
            }
            res.set_content(json{{"results", results}}.dump(), "application/json");
        });
        // The server starts only after the route is registered, so no request can arrive before
        // the handler exists.
        srv_.start();
    }
    // Releasing here wakes any handler still waiting on the hold before the members, the server
    // among them, are destroyed.
    ~ExtractService() { release(); }

    std::string url() const { return srv_.url(); }
    // A request that reaches the wait while this flag is set blocks until release() or the
    // 10-second cap.
    void hold() {
        std::lock_guard guard(lock_);
        hold_ = true;
    }
    void release() {
        {
            std::lock_guard guard(lock_);
            // The flag is cleared under the lock and the wake-up follows. A waiter therefore
            // cannot test the flag between the change and the notify and miss it.
            hold_ = false;
        }
        released_.notify_all();
    }
    // Returns a copy taken under the lock, because the handler thread may append to the list at
    // the same time.
    std::vector<std::string> texts() const {
        std::lock_guard guard(lock_);
        return texts_;
    }

    // 0 means answer normally; any other value is sent as the HTTP status with an error body. It
    // is atomic because the test thread writes it and the handler thread reads it.
    std::atomic<int> failWith{0};

private:
    // Mutable so that the const texts() can lock it.
    mutable std::mutex lock_;
    std::condition_variable released_;
    bool hold_ = false;
    std::vector<std::string> texts_;
    // Declared last, so it is destroyed first, while the mutex, condition variable and list that
    // its handler touches still exist.
    qv::testing::LoopbackServer srv_;
};

// A press and release, then the double click that the platform would add.
// QTest's own double click does not reach item views on the offscreen platform.
void doubleClick(QWidget* widget, QPoint pos) {
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
    // Both the button and the buttons state are left, matching what follows a real press and
    // release. The event is sent synchronously, right after them.
    QMouseEvent event(QEvent::MouseButtonDblClick, pos, widget->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &event);
}

class ExtractPageScripted : public testing::ExtractPageTest {
protected:
    void TearDown() override {
        // Releasing first means a held request cannot hold up the base teardown's 5-second wait
        // for background work.
        service.release();
        ExtractPageTest::TearDown();
    }

    ExtractService service;
};

TEST_F(ExtractPageScripted, WithoutAKeyTheTextStaysOnThisComputer) {
    // Only the base URL is stored, with no API key, so the page extracts locally.
    settings::Store(prefs(), keys_).SetBaseURL(service.url()).value();
    open();
    c().onExtractText();
    // Opening the page without a key raises no notice.
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(c().pageStack->currentWidget(), c().extractPage);
    EXPECT_EQ(page().notice()->text(), QStringLiteral("This text stays on this computer: its MAC addresses are looked "
                                                      "up in the IEEE registry installed here."));
    // The tests' registry knows Apple's 3C:22:FB, not 00:1B:63.
    extract(QStringLiteral("phone 3c:22:fb:12:34:56 dev eth0\nnas 00-1b-63-00-00-13"));
    // Both addresses are counted even though only one is known to the local registry; the unknown
    // one shows as "Unregistered".
    EXPECT_EQ(status(), QStringLiteral("2 unique addresses found"));
    EXPECT_EQ(column(ExtractModel::colVendor),
              (QStringList{QStringLiteral("Apple, Inc."), QStringLiteral("Unregistered")}));
    // No request reached the service, so the text never left the process.
    EXPECT_TRUE(service.texts().empty());

    // With a key the service extracts, and the notice says so.
    c().store->SetAPIKey("qv_live_test").value();
    // After the key is stored, the page is left and opened again; the notice checked below then
    // names the service.
    c().overviewNav->click();
    c().onExtractText();
    extract(QStringLiteral("aa:bb:cc:00:00:01 registered"));
    // Exactly one request, carrying this text.
    EXPECT_EQ(service.texts().size(), 1u);
    EXPECT_EQ(page().notice()->text(),
              QStringLiteral("This text is sent to your configured API service for extraction and lookup."));
}

TEST_F(ExtractPageScripted, BlankInputNeverReachesTheService) {
    ExtractPage& p = openSignedIn(service.url());
    EXPECT_EQ(status(), QStringLiteral("Ready to extract"));
    for (const QString& blank : {QString(), QStringLiteral(" \n\t \u3000\n")}) {
        start(blank);
        EXPECT_EQ(status(), QStringLiteral("Paste some text first."));
        EXPECT_FALSE(p.extracting());
    }
    // The pause gives a wrongly sent request time to reach the service thread before the check.
    QThread::msleep(50);
    EXPECT_TRUE(service.texts().empty());
}

TEST_F(ExtractPageScripted, AnExtractionFillsTheTableAFailureKeepsItAnEmptyOneClearsIt) {
    ExtractPage& p = openSignedIn(service.url());
    // Before any extraction the page shows its empty state.
    EXPECT_EQ(p.shownBody(), p.emptyState());
    // The request is held so the in-progress state can be checked before the answer comes.
    service.hold();
    // The leading spaces and the trailing newline are there to show that the text is sent
    // unchanged.
    const QString text = QStringLiteral("  aa:bb:cc:00:00:01 registered\n02:00:00:00:00:02 error\n3a:00:00:00:00:03 random vm\n");
    start(text);
    EXPECT_TRUE(p.extracting());
    EXPECT_FALSE(p.extractButton()->isEnabled());
    // isVisibleTo is used because the window is never shown in this test, so isVisible would
    // always be false.
    EXPECT_TRUE(p.progress()->isVisibleTo(&p));
    EXPECT_TRUE(p.progress()->isIndeterminate());
    EXPECT_EQ(status(), QStringLiteral("Extracting and looking up MAC addresses..."));
    service.release();
    ASSERT_TRUE(waitUntil([&] { return !p.extracting(); }));

    // The text went out untrimmed.
    EXPECT_EQ(service.texts(), std::vector<std::string>{text.toStdString()});
    EXPECT_EQ(status(), QStringLiteral("3 unique addresses found"));
    EXPECT_EQ(statusImportance(), QStringLiteral("success"));
    EXPECT_TRUE(p.extractButton()->isEnabled());
    EXPECT_FALSE(p.progress()->isVisibleTo(&p));
    EXPECT_EQ(p.shownBody(), p.resultsCard());
    EXPECT_EQ(column(ExtractModel::colMAC),
              (QStringList{"aa:bb:cc:00:00:01", "02:00:00:00:00:02", "3a:00:00:00:00:03"}));
    // The vendor column shows the organization, else the error text, else "Unregistered". Country
    // and status fall back to "Unknown" and "Unregistered", and an error row's status is "Error".
    EXPECT_EQ(column(ExtractModel::colVendor), (QStringList{"Dell Inc.", "lookup timed out", "Unregistered"}));
    EXPECT_EQ(column(ExtractModel::colCountry), (QStringList{"US", "Unknown", "Unknown"}));
    EXPECT_EQ(column(ExtractModel::colStatus), (QStringList{"Registered", "Error", "Unregistered"}));
    const ExtractModel& m = *p.model();
    // The error row gets the uncertain tone and the registered row the positive one.
    EXPECT_EQ(m.data(m.index(1, ExtractModel::colStatus), BadgeToneRole).toInt(), badgeUncertain);
    EXPECT_EQ(m.data(m.index(0, ExtractModel::colStatus), BadgeToneRole).toInt(), badgePositive);
    EXPECT_EQ(m.data(m.index(1, ExtractModel::colVendor), Qt::AccessibleTextRole).toString(),
              QStringLiteral("lookup timed out"));
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("MAC address"));

    // Search and filter narrow the table as the user types and picks.
    QTest::keyClicks(p.searchEntry(), QStringLiteral("UNREGISTERED"));
    // The search ignores case and matches displayed text. Only the third row shows "Unregistered";
    // the error row's status reads "Error".
    EXPECT_EQ(column(ExtractModel::colMAC), QStringList{"3a:00:00:00:00:03"});
    // Search and filter both apply. The one row left by the search is unregistered, so this filter
    // leaves none.
    p.filterSelect()->setCurrentIndex(2);  // "Registered, non-randomized"
    EXPECT_EQ(column(ExtractModel::colMAC), QStringList{});

    // A failure changes only the status.
    service.failWith = 503;
    // This is a new extraction of a different text; it must fail without touching the table.
    extract(QStringLiteral("aa:bb:cc:00:00:09"));
    EXPECT_EQ(status(), QStringLiteral("Extraction failed: apiclient: service unavailable (HTTP 503)"));
    EXPECT_EQ(statusImportance(), QStringLiteral("danger"));
    // The service's words are shown as they are, never as markup.
    EXPECT_EQ(p.status()->textFormat(), Qt::PlainText);
    // The three earlier results, the search text and the results card all survive the failure.
    EXPECT_EQ(p.results().size(), 3u);
    EXPECT_EQ(p.searchEntry()->text(), QStringLiteral("UNREGISTERED"));
    EXPECT_EQ(p.shownBody(), p.resultsCard());

    // A success replaces the list and resets search and filter.
    service.failWith = 0;
    extract(QStringLiteral("aa:bb:cc:00:00:04 registered\n"));
    // The status uses the same wording for a count of one.
    EXPECT_EQ(status(), QStringLiteral("1 unique addresses found"));
    EXPECT_TRUE(p.searchEntry()->text().isEmpty());
    EXPECT_EQ(p.filterSelect()->currentIndex(), 0);
    EXPECT_EQ(column(ExtractModel::colMAC), QStringList{"aa:bb:cc:00:00:04"});

    // No line's first word has a colon, so the service returns an empty list. This is a normal
    // outcome, not a failure, and the page returns to its empty state.
    extract(QStringLiteral("no addresses here"));
    EXPECT_EQ(status(), QStringLiteral("No MAC addresses found in that text."));
    EXPECT_EQ(statusImportance(), QStringLiteral("normal"));
    EXPECT_TRUE(p.results().empty());
    EXPECT_EQ(p.shownBody(), p.emptyState());
}

TEST_F(ExtractPageScripted, ClearCancelsTheExtractionAndItsOutcomeNeverLands) {
    ExtractPage& p = openSignedIn(service.url());
    service.hold();
    start(QStringLiteral("aa:bb:cc:00:00:01\n"));
    // The test waits until the held request has reached the service, so the clear cancels a call
    // that is in flight.
    ASSERT_TRUE(waitUntil([&] { return service.texts().size() == 1; }));
    // Leaving the page does not cancel it.
    c().showOverviewPage();
    EXPECT_TRUE(p.extracting());
    EXPECT_TRUE(p.clearButton()->isEnabled());
    // Clear is pressed while the service still holds the request.
    QTest::mouseClick(p.clearButton(), Qt::LeftButton);
    EXPECT_FALSE(p.extracting());
    // The cancelled call ends at once; what it reports is dropped.
    QTest::qWait(300);
    // After 300 ms the controls are back and the input is empty, although the service has not yet
    // answered the first request.
    EXPECT_TRUE(p.extractButton()->isEnabled());
    EXPECT_FALSE(p.progress()->isVisibleTo(&p));
    EXPECT_TRUE(p.input()->toPlainText().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Ready to extract"));

    // A new extraction starts while the cancelled one's request is still held.
    start(QStringLiteral("aa:bb:cc:00:00:02\n"));
    // The second request reaches the service while the first is still held. The release below
    // frees both, and the first one's answer must be dropped.
    ASSERT_TRUE(waitUntil([&] { return service.texts().size() == 2; }));
    service.release();
    ASSERT_TRUE(waitUntil([&] { return !p.extracting(); }));
    // Waiting for background work and then processing events delivers any outcome the cancelled
    // call posted. If that outcome landed, the table would show ...:01.
    ASSERT_TRUE(waitForBackground(5s));
    QCoreApplication::processEvents();
    EXPECT_EQ(column(ExtractModel::colMAC), QStringList{"aa:bb:cc:00:00:02"});
    EXPECT_EQ(status(), QStringLiteral("1 unique addresses found"));

    // Clear returns the page to its start.
    p.searchEntry()->setText(QStringLiteral("aa"));
    p.filterSelect()->setCurrentIndex(2);
    // clear() is called directly here, after the search and filter have been changed, to check
    // that it resets both.
    p.clear();
    EXPECT_TRUE(p.results().empty());
    EXPECT_EQ(p.model()->rowCount(), 0);
    EXPECT_TRUE(p.searchEntry()->text().isEmpty());
    EXPECT_EQ(p.filterSelect()->currentIndex(), 0);
    EXPECT_EQ(p.shownBody(), p.emptyState());
}

TEST_F(ExtractPageScripted, ExportWritesTheVisibleResults) {
    ExtractPage& p = openSignedIn(service.url());
    // With no results, export only raises a notice titled "Nothing to export", with the reason as
    // its text.
    p.exportResults(0);
    EXPECT_EQ(noticeTexts, QStringList{QStringLiteral("Extract some MAC addresses first.")});
    extract(QStringLiteral("aa:bb:cc:00:00:01 registered\n02:00:00:00:00:02\n3a:00:00:00:00:03 random\n"));
    // Rows exist now, but the search hides all of them, which gives a different reason under the
    // same title.
    p.searchEntry()->setText(QStringLiteral("nothing like this"));
    p.exportResults(0);
    EXPECT_EQ(noticeTexts.last(), QStringLiteral("No results match the current search and filter."));
    EXPECT_EQ(notices, (QStringList{QStringLiteral("Nothing to export"), QStringLiteral("Nothing to export")}));

    p.searchEntry()->clear();
    p.filterSelect()->setCurrentIndex(3);  // "Unregistered vendor"
    // The export writes to this path, which is read back below.
    saveAs = dir_.filePath(QStringLiteral("extract.csv"));
    p.exportResults(0);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(suggestedNames.last().endsWith(QStringLiteral(".csv")));
    QFile csv(saveAs);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Only the two unregistered rows are written, in table order. Empty country and device are
    // written as "Unknown".
    EXPECT_EQ(csv.readAll().toStdString(), "MAC Address,Vendor,Country,Device,Status\n"
                                           "02:00:00:00:00:02,Unregistered,Unknown,Unknown,Unregistered\n"
                                           "3a:00:00:00:00:03,Unregistered,Unknown,Unknown,Unregistered\n");
    // "2 of 3" counts the visible rows against all results.
    EXPECT_EQ(status(), QStringLiteral("Exported 2 of 3 results to extract.csv."));
    EXPECT_EQ(statusImportance(), QStringLiteral("success"));

    // The firewall set names the filter; "All results" names none.
    for (const auto& [filter, note] : {std::pair{3, true}, std::pair{0, false}}) {
        // With filter 3 the set names the filter and leaves out the registered aa:bb:cc:00:00:01.
        // With filter 0 it holds that row and no filter note; the `!= note` check covers both
        // cases.
        p.filterSelect()->setCurrentIndex(filter);
        saveAs = dir_.filePath(QStringLiteral("extract-%1.nft").arg(filter));
        p.exportResults(2);
        QFile nft(saveAs);
        ASSERT_TRUE(nft.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(nft.readAll());
        EXPECT_EQ(content.contains(QStringLiteral("(filter: Unregistered vendor)")), note) << content.toStdString();
        EXPECT_TRUE(content.contains(QStringLiteral("aa:bb:cc:00:00:01")) != note) << content.toStdString();
    }

    // A failed write is shown and leaves the status alone.
    saveAs = dir_.filePath(QStringLiteral("extract.csv/extract.json"));
    const QString before = status();
    // The path places a file under extract.csv, which is a file and not a directory, so the write
    // fails.
    p.exportResults(1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Export failed | "))) << errors[0].toStdString();
    EXPECT_EQ(status(), before);
}

// The service may echo what is no MAC address; the firewall set leaves it
// out and the status says how many.
TEST_F(ExtractPageScripted, AnNftablesExportSaysWhatItLeftOut) {
    ExtractPage& p = openSignedIn(service.url());
    // All four lines start with a colon-bearing word, so the service returns four results; fe80::1
    // and something:else are not MAC addresses.
    extract(QStringLiteral("aa:bb:cc:00:00:01 registered\nfe80::1\nsomething:else\n02:00:00:00:00:02\n"));
    ASSERT_EQ(p.results().size(), 4u);
    saveAs = dir_.filePath(QStringLiteral("left-out.nft"));
    p.exportResults(2);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // 2 of 4 are written and the other 2 are counted as left out, in the same status line.
    EXPECT_EQ(status(), QStringLiteral("Exported 2 of 4 results to left-out.nft. 2 results that are not MAC "
                                       "addresses were left out."));
    QFile nft(saveAs);
    ASSERT_TRUE(nft.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(nft.readAll());
    EXPECT_TRUE(content.contains(QStringLiteral("02:00:00:00:00:02"))) << content.toStdString();
    EXPECT_FALSE(content.contains(QStringLiteral("fe80"))) << content.toStdString();
}

TEST_F(ExtractPageScripted, DoubleClickOpensTheDetailsOfThatRow) {
    ExtractPage& p = openSignedIn(service.url());
    // The window is shown at a fixed size so the rows have real geometry for visualRect and the
    // clicks.
    window_->resize(1120, 760);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    extract(QStringLiteral("aa:bb:cc:00:00:01 registered\n3a:00:00:00:00:03 random\n"));
    QTableView* table = p.table();
    // Processing events lets the table lay out the new rows before their rectangles are read.
    QCoreApplication::processEvents();

    // Below the last row nothing opens.
    const QRect last = table->visualRect(p.model()->index(1, 0));
    // One row height below the middle of the second and last row is empty viewport, so a double
    // click there must not open a dialog.
    doubleClick(table->viewport(), last.center() + QPoint(0, last.height()));
    EXPECT_EQ(window_->findChild<ExtractDetailsDialog*>(), nullptr);

    doubleClick(table->viewport(), last.center());
    auto* dialog = window_->findChild<ExtractDetailsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("MAC details"));
    const auto values = dialog->findChildren<QLabel*>();
    const auto shown = [&](const QString& caption) {
        for (QLabel* label : values) {
            if (label->accessibleDescription() == caption) {
                // What a screen reader hears is what the label shows.
                EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), label->text());
                return label->text();
            }
        }
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(shown(QStringLiteral("MAC ADDRESS")), QStringLiteral("3a:00:00:00:00:03"));
    // "likely" is the randomization confidence the scripted service set for a line marked
    // "random".
    EXPECT_EQ(shown(QStringLiteral("RANDOMIZATION")), QStringLiteral("likely"));
    // The service here is the test's own, which serves no pages to link to.
    EXPECT_TRUE(dialog->websiteButton()->isHidden());
    dialog->closeButton()->click();
}

TEST_F(ExtractPageScripted, ClosingTheWindowMidExtractionLandsNothing) {
    ExtractPage& p = openSignedIn(service.url());
    service.hold();
    start(QStringLiteral("aa:bb:cc:00:00:01\n"));
    ASSERT_TRUE(waitUntil([&] { return service.texts().size() == 1; }));
    EXPECT_TRUE(p.extracting());
    // The window is destroyed while the service still holds the request.
    window_.reset();
    // The request is released only after the page is gone, so its outcome arrives with nowhere to
    // land.
    service.release();
    ASSERT_TRUE(waitForBackground(5s)) << "the cancelled call ends";
    QCoreApplication::processEvents();  // its outcome, posted to a page that is gone
}

TEST_F(ExtractPageScripted, TheWebsiteLinkFallsBackToTheMACWhenTheInputMakesNone) {
    openSignedIn("");
    apiclient::Result r;
    // The spaced input does not make the link. The expected URL below is built from the normalized
    // MAC instead.
    r.Input = "AA BB CC 00 00 01";
    r.MAC = "aa:bb:cc:00:00:01";
    // The dialog is opened straight from a result, with no extraction.
    ExtractDetailsDialog* dialog = showExtractResultDetails(c(), r);
    QTest::mouseClick(dialog->websiteButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"https://quorvalan.com/lookup/aa:bb:cc:00:00:01"});
    dialog->closeButton()->click();
}

// A service's text has no length limit: a cell's tooltip shows a few lines of it.
TEST(ExtractModelToolTip, ShowsTheStartOfALongText) {
    apiclient::Result r;
    r.MAC = "02:00:00:00:00:02";
    // The error is 8192 characters long; it is shown in the vendor column, as the lookup timeout
    // was above.
    r.Error = std::string(8192, 'e');
    ExtractModel m;
    m.setResults({r}, {0});
    const QString tip = m.data(m.index(0, ExtractModel::colVendor), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("eee"))) << tip.left(80).toStdString();
    // The ellipsis marks where the text was cut.
    EXPECT_TRUE(tip.contains(QStringLiteral("…")));
    // The limit leaves room for the line breaks inserted every 32 characters, on top of the kept
    // text and the ellipsis.
    EXPECT_LE(tip.size(), 1100);  // with a break every 32 characters
}

TEST(ExtractDetailFields, FallBackToTheirPlaceholders) {
    apiclient::Result full;
    full.Input = "AA-BB-CC-00-00-01";
    full.MAC = "aa:bb:cc:00:00:01";
    full.Valid = full.Registered = true;
    full.OUI = "AABBCC";
    full.MatchedPrefix = "AA:BB:CC";
    full.Organization = "Dell Inc.";
    full.Country = "US";
    full.BlockType = "MA-L";
    full.Registry = apiclient::Registry{"IEEE"};
    full.Device = {"computer", "high"};
    full.Randomization.Confidence = "unlikely";
    full.Virtualization = {true, "VMware"};
    full.SpecialUse = {true, std::nullopt, std::nullopt};
    // The surrounding spaces of a non-blank explanation are kept as they are.
    full.Explanation = " Registered to Dell. ";
    apiclient::Result blank;
    blank.MAC = "02:00:00:00:00:02";
    blank.MatchedPrefix = " ";
    // Whitespace-only values count as empty, so this one and the " " prefix fall back to their
    // placeholders.
    blank.Explanation = "\n";

    const auto texts = [](const apiclient::Result& r) {
        QStringList out;
        // Each field becomes "caption=value", in the order the function returns them.
        for (const auto& f : extractDetailFields(r)) out << f.caption + QStringLiteral("=") + f.value;
        return out;
    };
    // MAC ADDRESS shows the input as typed, not the normalized MAC. Device joins its two parts as
    // "computer (high)".
    EXPECT_EQ(texts(full), (QStringList{
                               "MAC ADDRESS=AA-BB-CC-00-00-01", "VENDOR=Dell Inc.", "COUNTRY=US", "STATUS=Registered",
                               "DEVICE=computer (high)", "OUI=AABBCC", "MATCHED PREFIX=AA:BB:CC", "BLOCK TYPE=MA-L",
                               "REGISTRY=IEEE", "RANDOMIZATION=unlikely", "VIRTUALIZATION=VMware",
                               "SPECIAL USE=Detected", "ABOUT THIS RESULT= Registered to Dell. ",
                           }));
    // With no input, the MAC is shown. Valid is false, so the status is "Invalid" rather than
    // "Unregistered".
    EXPECT_EQ(texts(blank), (QStringList{
                                "MAC ADDRESS=02:00:00:00:00:02", "VENDOR=Unregistered", "COUNTRY=Unknown",
                                "STATUS=Invalid", "DEVICE=Unknown", "OUI=Unknown", "MATCHED PREFIX=Unknown",
                                "BLOCK TYPE=Unknown", "REGISTRY=Unknown", "RANDOMIZATION=Unknown",
                                "VIRTUALIZATION=Not detected", "SPECIAL USE=Not detected",
                                "ABOUT THIS RESULT=No additional explanation was returned.",
                            }));
}

}  // namespace
}  // namespace qv::ui
