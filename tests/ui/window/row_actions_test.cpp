/*
 * Tests the per-row actions of the results table: the device details dialog, the row context menu
 * and its copy items, lookup-website links, the MAC lookup that enriches a row, and the share
 * dialog. RowActionsTest opens a shown window before each test and ends background work after it.
 * Its helpers add rows through the controller, sign in by storing a base URL and key, and read
 * dialog fields by accessible description. Browser URLs collect in opened and notices in notices,
 * so tests assert on these lists. SingleLookup runs a loopback HTTP server whose one reply can be
 * held back.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <nlohmann/json.hpp>

#include <atomic>

#include "history/history.h"
#include "loopback_server.h"
#include "settings/settings.h"
#include "ui/dialogs/device_details_dialog.h"
#include "ui/dialogs/share_dialog.h"
#include "ui/pages/overview/results_model.h"
#include "ui/widgets/announced.h"
#include "ui/widgets/badge_pill.h"
#include "ui/widgets/menu_row.h"
#include "ui/widgets/popup_menu.h"
#include "ui/pages/overview/scan_status_line.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/toast.h"
#include "ui/window/background.h"
#include "ui/window/row_actions.h"
#include "ui/window/window_fixture.h"

namespace qv::ui {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// Evidence text shown for a randomized address that carries no explanation of its own.
const char* const kRandomizedNote =
    "Locally administered address. Randomization is possible; the manufacturer cannot be reliably identified from "
    "this address.";

rows::Row row(std::string ip, std::string mac, std::string hostname = {}) {
    rows::Row r;
    r.IP = std::move(ip);
    r.MAC = std::move(mac);
    r.Hostname = std::move(hostname);
    return r;
}

rows::Row enriched(rows::Row r, std::string organization, bool vendorKnown) {
    r.Enriched = true;
    r.Organization = std::move(organization);
    r.VendorKnown = vendorKnown;
    return r;
}

class RowActionsTest : public testing::WindowTest {
protected:
    void SetUp() override { openShown(); }

    void TearDown() override { endBackgroundWork(); }

    // Each row lives in its own unique_ptr, so the returned reference stays valid while later adds
    // grow the vector, until the rows are cleared. Refreshing and showing results puts the row in
    // the table at once.
    rows::Row& add(rows::Row r) {
        c().rows.push_back(std::make_unique<rows::Row>(std::move(r)));
        c().refreshTable();
        c().showResults();
        return *c().rows.back();
    }

    // Storing a base URL and a key counts as signed in; the default is a loopback address, and an
    // empty string selects the built-in service.
    void signIn(const std::string& baseURL = "http://127.0.0.1:9") {
        c().store->SetBaseURL(baseURL).value();
        c().store->SetAPIKey("qv_live_test").value();
    }

    template <typename T>
    T* only() {
        // Returns null for none and for several, so a duplicate dialog also fails the check.
        const auto found = window_->findChildren<T*>();
        return found.size() == 1 ? found.front() : nullptr;
    }

    static QString value(QWidget* dialog, const QString& caption) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            // Fields are found by the caption set as the label's accessible description.
            if (label->accessibleDescription() == caption) {
                // What a screen reader hears is what the label shows.
                EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), label->text());
                return label->text();
            }
        }
        // A marker no real value has, so a missing field shows up plainly in the failure message.
        return QStringLiteral("<none>");
    }

    static QString headline(const DeviceDetailsDialog* dialog) { return dialog->headline()->text(); }

    static QString badge(const DeviceDetailsDialog* dialog) {
        return dialog->badge() ? dialog->badge()->label()->text() : QString();
    }

    QString status() const {
        return window_->controller().statusLine->text();
    }

    void activateRow(int visibleRow) {
        // Focus and a current index on the IP column are needed so that Return reaches the table
        // as a row activation.
        c().table->setFocus();
        c().table->setCurrentIndex(c().tableModel->index(visibleRow, ResultsModel::colIP));
        QTest::keyClick(c().table, Qt::Key_Return);
    }
};

TEST_F(RowActionsTest, DetailsShowTheEvidenceOfTheActivatedRow) {
    add(enriched(row("10.0.0.2", "00:1b:63:00:00:02", " laptop "), "Dell Inc.", true));
    rows::Row& randomized = add(enriched(row("10.0.0.5", "da:a1:19:00:00:05"), "unregistered", false));
    randomized.Randomized = true;
    // add() already refreshed the table, so a change made through the returned reference needs
    // another refresh before the table sees it.
    c().refreshTable();

    // Visible row 1 is the randomized row, so the dialog must describe it.
    activateRow(1);
    auto* dialog = only<DeviceDetailsDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->size(), QSize(620, 560));  // with the row that names the device
    EXPECT_EQ(headline(dialog), "10.0.0.5") << "an unregistered vendor is never a headline";
    EXPECT_EQ(badge(dialog), QStringLiteral("Randomized · possible"));
    EXPECT_EQ(value(dialog, "IP address"), "10.0.0.5");
    EXPECT_EQ(value(dialog, "Vendor"), "unregistered");
    EXPECT_EQ(value(dialog, "Device type"), "Not available") << "the device text \"-\"";
    EXPECT_EQ(value(dialog, "Local discovery"), "Not available");
    EXPECT_EQ(value(dialog, "Identification evidence"), kRandomizedNote);

    dialog->closeButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    // The closed dialog is deleted later; flushing deferred deletes makes its removal observable
    // now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(only<DeviceDetailsDialog>(), nullptr) << "a closed dialog goes away";

    // The arrow column opens the same dialog.
    const QModelIndex arrow = c().tableModel->index(0, ResultsModel::colArrow);
    QTest::mouseClick(c().table->viewport(), Qt::LeftButton, {}, c().table->visualRect(arrow).center());
    dialog = only<DeviceDetailsDialog>();
    ASSERT_NE(dialog, nullptr);
    // The hostname " laptop " is trimmed before it becomes the headline.
    EXPECT_EQ(headline(dialog), "laptop");
    EXPECT_EQ(badge(dialog), "Registered");
}

TEST_F(RowActionsTest, TheScanningComputerShowsItsHintAndAnExplanationWins) {
    rows::Row self = enriched(row("10.0.0.10", "02:71:76:00:00:0a"), "(private/unnamed vendor)", false);
    self.LocalHint = "This device";
    self.Randomized = true;
    self.Explanation = "  Assigned by the <b>virtualisation</b> host.  ";
    // showOverviewDeviceDetails returns the dialog it opened, so fields can be read without
    // searching for it.
    auto* dialog = showOverviewDeviceDetails(c(), add(self));
    EXPECT_EQ(headline(dialog), "10.0.0.10") << "a vendor in parentheses is never a headline";
    EXPECT_EQ(value(dialog, "Local discovery"), "This device");
    EXPECT_EQ(value(dialog, "Device type"), "Not available");
    // The explanation takes the place of the randomized note; surrounding spaces are trimmed but
    // the markup stays as text.
    EXPECT_EQ(value(dialog, "Identification evidence"), "Assigned by the <b>virtualisation</b> host.");
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("<b>"))) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << "shown as written";
        }
    }
}

TEST_F(RowActionsTest, NotEnrichedBadgeOnlyWhileSignedOutButAlwaysForSavedDevices) {
    rows::Row& pending = add(row("10.0.0.3", "00:1b:63:00:00:03"));
    // Signed out, a row that was never enriched says so.
    EXPECT_EQ(badge(showOverviewDeviceDetails(c(), pending)), "Not enriched");
    signIn();
    auto* signedIn = showOverviewDeviceDetails(c(), pending);
    // Once signed in, the same row has no badge and its vendor reads as pending.
    EXPECT_EQ(badge(signedIn), "");
    EXPECT_EQ(value(signedIn, "Vendor"), QStringLiteral("looking up…"));

    history::Device saved;
    saved.IP = "10.0.0.9";
    saved.MAC = "00:1b:63:00:00:09";
    // A device label of " - " with spaces around it still counts as absent.
    saved.DeviceLabel = " - ";
    auto* dialog = showHistoryDeviceDetails(c(), saved);
    EXPECT_EQ(badge(dialog), "Not enriched");
    EXPECT_EQ(value(dialog, "Vendor"), "not enriched");
    EXPECT_EQ(value(dialog, "Device type"), "Not available");
    EXPECT_EQ(value(dialog, "Local discovery"), "Not available");

    // A hint saved with the scan shows as the scan showed it.
    saved.LocalHint = "Upstairs Printer";
    auto* hinted = showHistoryDeviceDetails(c(), saved);
    EXPECT_EQ(value(hinted, "Local discovery"), "Upstairs Printer");
    // With no hostname saved, the hint also becomes the headline.
    EXPECT_EQ(headline(hinted), "Upstairs Printer");
}

TEST_F(RowActionsTest, WebsiteButtonOpensTheLookupPageAndNeedsAMAC) {
    signIn("");
    auto* dialog = showOverviewDeviceDetails(c(), add(row("10.0.0.2", "00:1b:63:00:00:02")));
    dialog->websiteButton()->click();
    // An empty base URL selects the built-in service, whose lookup page the button opens.
    EXPECT_EQ(opened, QStringList{"https://quorvalan.com/lookup/00:1b:63:00:00:02"});
    // A MAC made only of whitespace disables the button.
    EXPECT_FALSE(showOverviewDeviceDetails(c(), add(row("10.0.0.7", " \t")))->websiteButton()->isEnabled());
}

// A lookup service of the user's own serves no pages: nothing links to one.
TEST_F(RowActionsTest, ASelfHostedServiceHasNoViewOnItems) {
    signIn("http://127.0.0.1:8080");
    rows::Row& r = add(row("10.0.0.2", "00:1b:63:00:00:02"));
    const std::vector<MenuEntry> menu = buildRowMenu(c(), r);
    // With a service of the user's own the menu has 7 entries instead of 8, ending in the lookup
    // rather than the website item.
    ASSERT_EQ(menu.size(), 7u);
    EXPECT_EQ(menu.back().Label, "Lookup MAC address");
    EXPECT_TRUE(showOverviewDeviceDetails(c(), r)->websiteButton()->isHidden());
    history::Device saved;
    saved.IP = r.IP;
    saved.MAC = r.MAC;
    EXPECT_TRUE(showHistoryDeviceDetails(c(), saved)->websiteButton()->isHidden());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(RowActionsTest, RowIndicesResolveAgainstTheRowsShownNow) {
    add(row("10.0.0.2", "00:1b:63:00:00:02", "printer"));
    add(row("10.0.0.3", "00:1b:63:00:00:03", "nas"));
    c().searchEntry->setText("nas");
    c().showOverviewDeviceDetails(1);
    // Indices count visible rows: the search leaves only the "nas" row, so 1 is past the end and
    // -1 is before the start.
    EXPECT_EQ(only<DeviceDetailsDialog>(), nullptr) << "the list shrank to one row";
    c().showOverviewDeviceDetails(-1);
    EXPECT_EQ(only<DeviceDetailsDialog>(), nullptr);
    c().showOverviewDeviceDetails(0);
    ASSERT_NE(only<DeviceDetailsDialog>(), nullptr);
    EXPECT_EQ(headline(only<DeviceDetailsDialog>()), "nas");
}

TEST_F(RowActionsTest, SecondaryClickOpensTheMenuOfThatRowWhichKeepsItsRowWhenTheTableIsFiltered) {
    add(row("10.0.0.2", "00:1b:63:00:00:02", "printer"));
    add(row("10.0.0.3", "00:1b:63:00:00:03", "nas"));
    const QPoint at = c().table->visualRect(c().tableModel->index(1, ResultsModel::colIP)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, c().table->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(c().table->viewport(), &click);
    PopupMenu* menu = only<PopupMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->rows().size(), 7u);
    // The menu must open wholly inside the window's rectangle, both compared in global
    // coordinates.
    EXPECT_TRUE(QRect(window_->mapToGlobal(QPoint()), window_->size()).contains(QRect(menu->mapToGlobal(QPoint()), menu->size())));

    c().searchEntry->setText("printer");  // the right-clicked row is no longer at index 1
    // The first item copies the MAC, and it must be that of the right-clicked row, not of the row
    // now shown at index 1.
    menu->rows()[0]->activate();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "00:1b:63:00:00:03");
}

TEST_F(RowActionsTest, CopyItemsPutTheirValueOnTheClipboardAndSaySo) {
    rows::Row r = enriched(row("10.0.0.4", "00:1b:63:00:00:04", "laptop"), "Dell Inc.", true);
    r.DeviceLabel = "computer (high)";
    r.LocalHint = "SSH";
    const std::vector<MenuEntry> menu = buildRowMenu(c(), add(r));
    // A known vendor, a device label and a hint give five copy items, then a separator, the lookup
    // and the website item: 8 entries.
    ASSERT_EQ(menu.size(), 8u);
    const std::pair<QString, QString> copies[] = {
        {"Copy MAC address", "00:1b:63:00:00:04"},
        {"Copy IP address", "10.0.0.4"},
        {"Copy name", "laptop"},
        {"Copy vendor name", "Dell Inc."},
        {"Copy device", QStringLiteral("computer (high) · SSH")},
    };
    for (std::size_t i = 0; i < std::size(copies); ++i) {
        ASSERT_EQ(menu[i].Label, copies[i].first);
        EXPECT_FALSE(menu[i].Disabled);
        // Each action copies its value and raises a toast named after the item.
        menu[i].Action();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), copies[i].second);
        ASSERT_TRUE(c().toast);
        EXPECT_EQ(c().toast->label()->text(), copies[i].first + " copied to clipboard.");
    }
    EXPECT_TRUE(menu[5].Separator);
    EXPECT_EQ(menu[6].Label, "Lookup MAC address");
    EXPECT_EQ(menu[7].Label, "View on quorvalan.com");
    menu[7].Action();
    EXPECT_EQ(opened, QStringList{"https://quorvalan.com/lookup/00:1b:63:00:00:04"});

    // An unenriched row without a name: nothing to copy but the addresses;
    // the lookup is never disabled, the website only without a MAC.
    const std::vector<MenuEntry> bare = buildRowMenu(c(), add(row("10.0.0.6", "")));
    // Entries in order: copy MAC (empty here), IP, name, vendor, device, separator, lookup,
    // website. Only the IP copy, the separator and the lookup stay enabled.
    const bool disabled[] = {true, false, true, true, true, false, false, true};
    for (std::size_t i = 0; i < bare.size(); ++i) EXPECT_EQ(bare[i].Disabled, disabled[i]) << i;
}

TEST(LookupURL, BuildsOnlyWebAddressesOfAMAC) {
    struct Case {
        std::string base;
        std::string mac;
        std::string expected;  // empty: an error
    };
    // An empty expected string means lookupURL returned nothing. Only the built-in service yields
    // a link, for colon, dash and dotted MAC forms. Other bases and schemes give none, as do MACs
    // with a path, a query or too few digits.
    for (const Case& t : {
             Case{"", "aa:bb:cc:00:11:22", "https://quorvalan.com/lookup/aa:bb:cc:00:11:22"},
             // The built-in API address stored as such still links to the website.
             Case{"https://api.quorvalan.com/", "AA-BB-CC-00-11-22", "https://quorvalan.com/lookup/AA-BB-CC-00-11-22"},
             Case{"", "aabb.cc00.1122", "https://quorvalan.com/lookup/aabb.cc00.1122"},
             // A service of the user's own serves only the API.
             Case{"http://127.0.0.1:8080///", "AA-BB-CC-00-11-22", ""},
             Case{"https://example.test/base/", "aabb.cc00.1122", ""},
             Case{"javascript:alert(1)//", "aa:bb:cc:00:11:22", ""},
             Case{"file:///etc", "aa:bb:cc:00:11:22", ""},
             Case{"", "aa:bb:cc:00:11:22/../../x", ""},
             Case{"", "aa:bb:cc:00:11:22?q=1", ""},
             Case{"", "aa:bb", ""},
         }) {
        const auto url = lookupURL(t.base, t.mac);
        // The MAC goes into the link unchanged, keeping its case and separators.
        EXPECT_EQ(url ? url->toString().toStdString() : std::string(), t.expected) << t.base << " " << t.mac;
    }
}

TEST_F(RowActionsTest, AWebsiteLinkThatCannotBeBuiltIsReported) {
    signIn("ftp://127.0.0.1");
    openOnWebsite(c(), "00:1b:63:00:00:02");
    EXPECT_TRUE(opened.isEmpty());
    // A base the link builder rejects is reported on the status line and nothing is opened.
    EXPECT_EQ(status(), "Couldn't build a link for 00:1b:63:00:00:02.");

    signIn("");
    // Makes opening the browser fail, so its error is appended to the status.
    browserMissing = true;
    openOnWebsite(c(), "00:1b:63:00:00:02");
    EXPECT_EQ(status(), "Couldn't open the browser: ui: no browser");
}

// A lookup service on loopback that answers GET /v1/mac/<mac> with `body`
// and `code`, optionally after the test releases it.
class SingleLookup {
public:
    SingleLookup(int code, std::string body) : code_(code), body_(std::move(body)) {
        srv_.server().Get(R"(/v1/mac/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            asked_ = req.matches[1].str();
            // Records the requested MAC from the path. While hold_ is set, the reply waits in 5 ms
            // steps, at most 1000 of them (5 s), so a test can change state before the answer
            // arrives.
            for (int i = 0; i < 1000 && hold_; ++i) std::this_thread::sleep_for(5ms);
            res.status = code_;
            res.set_content(body_, "application/json");
        });
        srv_.start();
    }
    // Clearing hold_ first lets a held request finish before srv_, destroyed after this body,
    // shuts down.
    ~SingleLookup() { hold_ = false; }

    std::string url() const { return srv_.url(); }
    // Public so a test can hold or release the reply; atomic because the server thread reads it
    // while the test writes it.
    std::atomic<bool> hold_{false};
    // Written on the server thread and read only after the test has waited for the lookup to
    // finish.
    std::string asked_;

private:
    int code_;
    std::string body_;
    qv::testing::LoopbackServer srv_;
};

TEST_F(RowActionsTest, LookupMergesTheResultIntoTheRowAndRefreshesTheTable) {
    SingleLookup service(200, nlohmann::json{{"mac", "00:1b:63:00:00:02"},
                                             {"registered", true},
                                             {"organization", "Acme Networks"}}
                                  .dump());
    signIn(service.url());
    rows::Row& target = add(row("10.0.0.2", "00:1b:63:00:00:02"));
    lookupRow(c(), target);
    // Named by the service asked, here the user's own.
    EXPECT_EQ(status(), QStringLiteral("Looking up 00:1b:63:00:00:02 on %1…")
                            .arg(QString::fromStdString(service.url()).mid(QStringLiteral("http://").size())));
    // Waits until the merged result marks the row enriched.
    ASSERT_TRUE(waitUntil([&] { return target.Enriched; }));
    EXPECT_EQ(service.asked_, "00:1b:63:00:00:02");
    EXPECT_EQ(status(), "00:1b:63:00:00:02 identified as Acme Networks.");
    // The table shows the new vendor without the test refreshing it.
    EXPECT_EQ(c().tableModel->index(0, ResultsModel::colVendor).data().toString(), "Acme Networks");
}

TEST_F(RowActionsTest, LookupFailuresLeaveTheRowAlone) {
    struct Case {
        int code;
        std::string body;
        QString status;
    };
    for (const Case& t : {
             Case{200, R"({"mac":"00:1b:63:00:00:02","error":"invalid MAC address"})",
                  "MAC lookup failed: invalid MAC address"},
             Case{500, R"({"error":"upstream down"})", "MAC lookup failed: apiclient: "},
         }) {
        SingleLookup service(t.code, t.body);
        signIn(service.url());
        rows::Row& target = add(row("10.0.0.2", "00:1b:63:00:00:02"));
        lookupRow(c(), target);
        // Waits for a failure status, then checks how it begins: a 200 reply carrying an error
        // field fails just as a 500 does.
        ASSERT_TRUE(waitUntil([&] { return status().startsWith(QStringLiteral("MAC lookup failed")); })) << t.code;
        EXPECT_TRUE(status().startsWith(t.status)) << status().toStdString();
        EXPECT_FALSE(target.Enriched);
        // Clears the status so the next case's wait cannot match this case's message.
        c().setStatus({});
    }
}

TEST_F(RowActionsTest, LookupWithoutAKeyAsksToSignInAndSendsNothing) {
    int signInOpened = 0;
    c().onSignIn = [&] { ++signInOpened; };
    // No key was stored, so the lookup asks the user to sign in and calls onSignIn once instead of
    // asking the service.
    lookupRow(c(), add(row("10.0.0.2", "00:1b:63:00:00:02")));
    EXPECT_EQ(status(), "Sign in to look up this MAC address.");
    EXPECT_EQ(signInOpened, 1);
}

TEST_F(RowActionsTest, ClosingTheWindowCancelsALookupInFlight) {
    qv::testing::SilentServer silent;
    signIn(silent.url());
    rows::Row& target = add(row("10.0.0.2", "00:1b:63:00:00:02"));
    lookupRow(c(), target);
    // The lookup would otherwise run to its timeout; cancelling the window's lifetime must end it
    // within 2 s and report a failure.
    c().lifetime.cancel();
    ASSERT_TRUE(waitForBackground(2s)) << "the lookup ends at once, not at its timeout";
    ASSERT_TRUE(waitUntil([&] { return status().startsWith(QStringLiteral("MAC lookup failed: ")); }));
    EXPECT_FALSE(target.Enriched);
}

TEST_F(RowActionsTest, ALookupThatOutlivesItsScanTouchesNoRow) {
    SingleLookup service(200, R"({"mac":"00:1b:63:00:00:02","registered":true,"organization":"Acme"})");
    service.hold_ = true;
    signIn(service.url());
    lookupRow(c(), add(row("10.0.0.2", "00:1b:63:00:00:02")));
    // Clearing the rows while the reply is held leaves the lookup without its row; the test then
    // checks that no row comes back.
    c().rows.clear();  // a new scan replaced the rows
    c().refreshTable();
    service.hold_ = false;
    ASSERT_TRUE(waitForBackground(5s));
    // Runs whatever the finished lookup posted back to the interface thread.
    QCoreApplication::processEvents();
    EXPECT_TRUE(c().rows.empty());
}

TEST_F(RowActionsTest, NothingToShareBeforeAScan) {
    c().onShareScan();
    // With no rows, sharing shows a notice and opens no dialog.
    EXPECT_EQ(notices, QStringList{"Nothing to share"});
    EXPECT_EQ(noticeTexts, QStringList{"Run a scan first. There are no results yet."});
    EXPECT_EQ(only<ShareDialog>(), nullptr);
}

TEST_F(RowActionsTest, ShareCountsEveryRowAndOffersOnlyTheCounts) {
    add(enriched(row("10.0.0.1", "00:1b:63:00:00:01"), "Dell Inc.", true));
    add(enriched(row("10.0.0.2", "00:1b:63:00:00:02"), "Apple, Inc.", true));
    add(enriched(row("10.0.0.3", "00:1b:63:00:00:03"), "HP Inc.", true));
    rows::Row& random = add(enriched(row("10.0.0.4", "da:a1:19:00:00:04"), "unregistered", false));
    random.Randomized = true;
    add(row("10.0.0.5", "00:1b:63:00:00:05"));  // still waiting for enrichment
    c().searchEntry->setText("dell");  // search does not change the counts

    c().shareBtn->click();
    auto* dialog = only<ShareDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(480, 360));
    QStringList numbers;
    // The number labels are the ThemedText widgets that carry a caption as their accessible
    // description.
    for (const QWidget* widget : dialog->findChildren<QWidget*>()) {
        const auto* text = dynamic_cast<const ThemedText*>(widget);
        if (text && !text->accessibleDescription().isEmpty()) {
            numbers << text->accessibleDescription() + "=" + text->text();
        }
    }
    // The counts cover all five rows: two unrecognized (the unregistered vendor and the unenriched
    // row) and one randomized.
    EXPECT_EQ(numbers, (QStringList{"Devices found=5", "Unrecognized=2", "Randomized=1"}));

    dialog->copyButton()->click();
    // The copied link carries only the three counts as query parameters.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://quorvalan.com/scan?found=5&randomized=1&unknown=2");
    EXPECT_EQ(dialog->statusLabel()->text(), "Link copied to clipboard.");
    EXPECT_EQ(testing::announced(dialog), "Link copied to clipboard.");

    dialog->postButton()->click();
    ASSERT_EQ(opened.size(), 1);
    // The post button opens one share link whose message and counts link are URL-encoded, with +
    // for spaces.
    EXPECT_TRUE(opened[0].startsWith("https://x.com/intent/tweet?text=5+devices+found+on+my+network%3A+2+unrecognized"))
        << opened[0].toStdString();
    EXPECT_TRUE(opened[0].contains("what%27s+on+yours")) << "the apostrophe is escaped";
    EXPECT_TRUE(opened[0].endsWith("&url=https%3A%2F%2Fquorvalan.com%2Fscan%3Ffound%3D5%26randomized%3D1%26unknown%3D2"));
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
}

}  // namespace
}  // namespace qv::ui
