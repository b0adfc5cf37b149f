// Renders the account states of the window offscreen into PNG files for a
// designer's eye: the overview's notice and the settings page signed out and
// signed in, and the sign-in dialog empty, refusing a blank key and saving;
// each in light and dark; the history page empty, filled and with a card
// focused; a scan of devices with hostile names and its details; and the extract
// page's states against our lookup service on loopback; a scan compared with
// the last one (a new device, a new private address, one missing) and the
// naming of a device in its details; the watch switched on; each in light and dark. Over an in-memory key store and a scratch
// preference file: it touches neither the user's settings nor the keyring.
// Usage: ui_gallery OUT_DIR
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

#include "history/history.h"
#include "loopback_lookupd.h"
#include "settings/fake_credentials.h"
#include "settings/preferences.h"
#include "settings/settings.h"
#include "ui/dialogs/device_details_dialog.h"
#include "ui/dialogs/sign_in_dialog.h"
#include "ui/pages/extract/extract_details_dialog.h"
#include "ui/pages/extract/extract_model.h"
#include "ui/pages/extract/extract_page.h"
#include "ui/pages/history/history_page.h"
#include "ui/pages/history/snapshot_item.h"
#include "ui/pages/overview/overview_page.h"
#include "ui/pages/overview/missing_devices.h"
#include "ui/pages/overview/watch_panel.h"
#include "ui/scan/scripted_scan.h"
#include "ui/window/background.h"
#include "ui/window/main_window.h"
#include "ui/window/new_window.h"
#include "ui/window/row_actions.h"

namespace {

using namespace qv;

void save(QWidget& widget, const QDir& out, const QString& name) {
    // A widget whose text or font just changed (the scan button after a
    // scan) asks for its new width one parent layout per turn of the event
    // loop: grabbed after one turn, "Scan network" was cut to the width of
    // "Stop scan".
    for (int turn = 0; turn < 50; ++turn) QCoreApplication::processEvents();
    const QString file = out.filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(file)) {
        std::fprintf(stderr, "ui_gallery: cannot write %s\n", qPrintable(file));
        std::exit(1);
    }
    std::printf("wrote %s\n", qPrintable(file));
}

// Preferences in `scratch`, in the theme `variant` names.
std::shared_ptr<settings::Preferences> themedPrefs(const QTemporaryDir& scratch, const QString& variant) {
    auto prefs = settings::Preferences::Open(scratch.filePath(QStringLiteral("prefs.json")).toStdString()).value();
    (void)prefs->SetText("quorvalan.theme", variant.toStdString());
    return prefs;
}

// A scan that finds `devices`, in this order, and has swept every address then.
ui::testing::ScriptedScan::Plan finishedScanOf(std::vector<discover::Device> devices) {
    ui::testing::ScriptedScan::Plan plan;
    plan.total = static_cast<int>(devices.size());
    plan.devices = std::move(devices);
    plan.threads = 1;
    return plan;
}

// A window over `prefs` and `keys` that never scans the machine's network, at
// the default size (set after the fit to the offscreen screen, which is
// smaller than a desktop's).
std::unique_ptr<ui::MainWindow> galleryWindow(std::shared_ptr<settings::Preferences> prefs,
                                              std::shared_ptr<settings::testing::FakeCredentialEntry> keys,
                                              const ui::testing::ScriptedScan& scan = ui::testing::ScriptedScan({})) {
    ui::WindowDeps deps;
    // Pictures send nothing: no community report to the built-in address.
    (void)prefs->SetFlag(settings::communityReportingKey, false);
    deps.prefs = std::move(prefs);
    deps.apiKeyEntry = std::move(keys);
    deps.scanSource = scan.source();
    // Nor a desktop notification.
    deps.notifiers = [](platform::NotificationActivated) { return std::unique_ptr<platform::DesktopNotifier>(); };
    auto window = ui::NewWindow(*qApp, std::move(deps));
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    QCoreApplication::processEvents();
    window->resize(1120, 660);
    return window;
}

void renderStates(const QDir& out, const QString& variant, bool signedIn) {
    QTemporaryDir scratch;
    auto prefs = themedPrefs(scratch, variant);
    (void)prefs->SetText("quorvalan.baseURL", "http://127.0.0.1:9");
    auto keys = std::make_shared<settings::testing::FakeCredentialEntry>();
    if (signedIn) keys->secret = "qv_live_gallery";
    auto window = galleryWindow(prefs, keys);
    const QString state = signedIn ? QStringLiteral("signed-in") : QStringLiteral("signed-out");
    ui::Controller& c = window->controller();
    save(*window, out, QStringLiteral("overview-%1-%2").arg(state, variant));
    c.showSettingsPage();
    save(*window, out, QStringLiteral("settings-%1-%2").arg(state, variant));
    if (signedIn) return;

    c.onSignIn();
    auto* dialog = window->findChild<ui::SignInDialog*>();
    (void)QTest::qWaitForWindowExposed(dialog);
    save(*dialog, out, QStringLiteral("sign-in-empty-%1").arg(variant));
    dialog->saveButton()->click();
    save(*dialog, out, QStringLiteral("sign-in-invalid-%1").arg(variant));
    const Context unlock;
    keys->writeGate = unlock;
    dialog->keyEntry()->setText(QStringLiteral("qv_live_gallery"));
    dialog->saveButton()->click();
    save(*dialog, out, QStringLiteral("sign-in-saving-%1").arg(variant));
    dialog->reject();
}

// A finished scan whose devices send what they like: a right-to-left
// override, a fake second row, a 253-character name and an 8 KB hint; then
// the details of the disguised one.
void renderHostileResults(const QDir& out, const QString& variant) {
    QTemporaryDir scratch;
    auto prefs = themedPrefs(scratch, variant);
    const ui::testing::ScriptedScan scan(finishedScanOf({
        {"10.77.0.1", "02:71:76:00:00:01", "gateway.lab", ""},
        {"10.77.0.11", "00:1b:63:00:00:0b", "Printer \xE2\x80\xAE" "exe.txt end-of-hint", "_ipp._tcp"},
        {"10.77.0.12", "00:1b:63:00:00:0c", "tv\nFAKEROW 10.77.0.99 de:ad:be:ef:00:01", "SSDP \x1b[31mred"},
        {"10.77.0.13", "52:54:00:00:00:0d", std::string(253, 'n'), std::string(8192, 'h')},
        {"10.77.0.14", "0a:00:27:00:00:0e", "", "Linux/macOS (TTL 64)"},
    }));
    auto window = galleryWindow(prefs, std::make_shared<settings::testing::FakeCredentialEntry>(), scan);
    ui::Controller& c = window->controller();
    c.onScan();
    while (c.scanning) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    save(*window, out, QStringLiteral("results-hostile-%1").arg(variant));
    auto* dialog = ui::showOverviewDeviceDetails(c, *c.rows[1]);
    (void)QTest::qWaitForWindowExposed(dialog);
    save(*dialog, out, QStringLiteral("details-hostile-%1").arg(variant));
    dialog->reject();
    auto* longest = ui::showOverviewDeviceDetails(c, *c.rows[3]);
    (void)QTest::qWaitForWindowExposed(longest);
    save(*longest, out, QStringLiteral("details-long-%1").arg(variant));
    longest->reject();
    window.reset();
    (void)ui::waitForBackground(std::chrono::seconds(5));
}

// The history page empty, filled, and with a network name too long for its line.
history::Device savedDevice(const char* ip, const char* mac, const char* host, const char* organization,
                            const char* label, const char* hint = "") {
    history::Device d;
    d.LocalHint = hint;
    d.IP = ip;
    d.MAC = mac;
    d.Hostname = host;
    d.Enriched = organization != nullptr;
    d.Organization = organization ? organization : "";
    d.DeviceLabel = label;
    d.VendorKnown = d.Enriched && !d.Organization.empty();
    return d;
}

// Shows the history page once it has read the store.
void showHistory(ui::Controller& c) {
    c.showHistoryPage();
    auto* page = static_cast<ui::HistoryPage*>(c.historyPage);
    (void)QTest::qWaitFor([page] { return !page->refreshing(); }, 5000);
}

void renderHistory(const QDir& out, const QString& variant) {
    QTemporaryDir scratch;
    auto prefs = themedPrefs(scratch, variant);
    auto window = galleryWindow(prefs, std::make_shared<settings::testing::FakeCredentialEntry>());
    ui::Controller& c = window->controller();
    showHistory(c);
    save(*window, out, QStringLiteral("history-empty-%1").arg(variant));

    using namespace std::chrono;
    const Timestamp now = time_point_cast<nanoseconds>(system_clock::now());
    const std::vector<history::Device> devices = {
        savedDevice("192.168.1.1", "00:1b:63:84:45:e6", "router.lan", "Apple, Inc.", "router (high)"),
        savedDevice("192.168.1.23", "f0:18:98:12:34:56", "macbook-pro", "Apple, Inc.", "computer (high)",
                    "Linux/macOS/Unix (TTL 64)"),
        savedDevice("192.168.1.40", "da:a1:19:6b:02:7c", "", "", "smartphone (medium)"),
        savedDevice("192.168.1.52", "b8:27:eb:11:22:33", "octopi", nullptr, ""),
        savedDevice("192.168.1.77", "3c:5a:b4:aa:bb:cc", "", "Google, Inc.", "smart speaker (high)", "Kitchen speaker"),
    };
    const struct {
        hours ago;
        const char* subnet;
        const char* network;
        bool stopped;
        std::size_t count;
    } scans[] = {
        {hours(24 * 9), "10.0.0.14/24", "", false, 2},
        {hours(26), "192.168.1.23/24", "Home Wi-Fi", true, 3},
        {hours(1), "192.168.1.23/24", "Home Wi-Fi", false, devices.size()},
    };
    for (const auto& scan : scans) {
        history::Entry entry;
        entry.Time = now - scan.ago;
        entry.Subnet = scan.subnet;
        entry.Network = scan.network;
        entry.Stopped = scan.stopped;
        entry.Devices.assign(devices.begin(), devices.begin() + static_cast<std::ptrdiff_t>(scan.count));
        (void)c.history->Add(entry);
    }
    c.showOverviewPage();
    showHistory(c);
    save(*window, out, QStringLiteral("history-filled-%1").arg(variant));
    // Keyboard focus on a card that is not the selected one.
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get());
    auto* page = static_cast<ui::HistoryPage*>(c.historyPage);
    page->snapshotItems()[1]->setFocus(Qt::TabFocusReason);
    window->setAttribute(Qt::WA_KeyboardFocusChange);  // as after a Tab
    save(*window, out, QStringLiteral("history-focus-%1").arg(variant));

    history::Entry longName;
    longName.Time = now;
    longName.Subnet = "172.16.140.201/20";
    longName.Network = "Guest network of the third floor meeting rooms, east wing (5 GHz only, ask reception)";
    longName.Devices = devices;
    (void)c.history->Add(longName);
    c.showOverviewPage();
    showHistory(c);
    save(*window, out, QStringLiteral("history-long-name-%1").arg(variant));
}

// A scan of the lab's network an hour after the last one: the camera is new,
// a phone came back with a fresh private address and the printer is missing;
// then the details of the new one, named.
void renderPresence(const QDir& out, const QString& variant) {
    QTemporaryDir scratch;
    auto prefs = themedPrefs(scratch, variant);
    const ui::testing::ScriptedScan scan(finishedScanOf({
        {"10.77.0.1", "00:1b:63:00:00:01", "gateway.lab", ""},
        {"10.77.0.20", "f0:18:98:00:00:14", "macbook-pro", "_companion-link._tcp"},
        {"10.77.0.31", "3c:5a:b4:00:00:1f", "", "SSDP IPCamera/2.1"},
        {"10.77.0.32", "da:a1:19:6b:02:7c", "", "Linux/macOS (TTL 64)"},
    }));
    auto window = galleryWindow(prefs, std::make_shared<settings::testing::FakeCredentialEntry>(), scan);
    ui::Controller& c = window->controller();

    using namespace std::chrono;
    history::Entry last;
    last.Time = time_point_cast<nanoseconds>(system_clock::now()) - hours(1);
    last.Subnet = ui::testing::ScriptedScan::subnet().cidrText();
    last.Network = "Lab Wi-Fi";
    last.Devices = {
        savedDevice("10.77.0.1", "00:1b:63:00:00:01", "gateway.lab", nullptr, ""),
        savedDevice("10.77.0.20", "f0:18:98:00:00:14", "macbook-pro", nullptr, ""),
        savedDevice("10.77.0.25", "00:80:77:00:00:19", "printer-hall", nullptr, ""),
    };
    (void)c.history->Add(last);
    c.onScan();
    while (c.scanning) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 500 && !c.overviewPage->missingList()->isVisible(); ++i) QTest::qWait(10);
    save(*window, out, QStringLiteral("presence-%1").arg(variant));

    c.showOverviewDeviceDetails(2);
    if (auto* dialog = window->findChild<ui::DeviceDetailsDialog*>()) {
        (void)QTest::qWaitForWindowExposed(dialog);
        dialog->nameField()->setText(QStringLiteral("Porch camera"));
        dialog->noteField()->setText(QStringLiteral("Installed by the landlord in May"));
        dialog->saveNameButton()->click();
        (void)QTest::qWaitFor([dialog] { return !dialog->nameMessage()->text().isEmpty(); }, 5000);
        save(*dialog, out, QStringLiteral("details-naming-%1").arg(variant));
        dialog->reject();
    }
    save(*window, out, QStringLiteral("presence-named-%1").arg(variant));
    window.reset();
    (void)ui::waitForBackground(std::chrono::seconds(5));
}

// The watch switched on after its first scan: the whole window, and the
// panel alone at twice the size for a closer look.
void renderWatch(const QDir& out, const QString& variant) {
    QTemporaryDir scratch;
    auto prefs = themedPrefs(scratch, variant);
    const ui::testing::ScriptedScan scan(finishedScanOf({
        {"10.77.0.1", "00:1b:63:00:00:01", "gateway.lab", ""},
        {"10.77.0.20", "f0:18:98:00:00:14", "macbook-pro", "_companion-link._tcp"},
        {"10.77.0.31", "3c:5a:b4:00:00:1f", "", "SSDP IPCamera/2.1"},
    }));
    auto window = galleryWindow(prefs, std::make_shared<settings::testing::FakeCredentialEntry>(), scan);
    ui::Controller& c = window->controller();
    ui::WatchPanel& panel = *c.overviewPage->watchPanel();
    panel.toggle()->click();
    while (c.scanning) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    save(*window, out, QStringLiteral("watch-on-%1").arg(variant));
    for (int turn = 0; turn < 50; ++turn) QCoreApplication::processEvents();
    const QPixmap close = panel.grab().scaled(panel.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString file = out.filePath(QStringLiteral("watch-panel-on-%1.png").arg(variant));
    if (!close.save(file)) {
        std::fprintf(stderr, "ui_gallery: cannot write %s\n", qPrintable(file));
        std::exit(1);
    }
    std::printf("wrote %s\n", qPrintable(file));
    panel.toggle()->click();
    window.reset();
    (void)ui::waitForBackground(std::chrono::seconds(5));
}

// The extract page empty, with results, filtered, in its error state and its
// details dialog, against our lookup service on loopback.
constexpr const char* kExtractSample =
    "192.168.1.1 dev wlan0 lladdr f4:bd:9e:00:00:01 REACHABLE\n"
    "192.168.1.20 dev wlan0 lladdr 3c:22:fb:12:34:56 STALE\n"
    "192.168.1.21 dev wlan0 lladdr 52:54:00:ab:cd:ef DELAY\n"
    "1765800000 24:0a:c4:11:22:33 192.168.1.50 plug-kitchen 01:24:0a:c4:11:22:33\n"
    "1765800100 3a:11:22:33:44:55 192.168.1.51 pixel-7 *\n"
    "Dec 15 10:00:01 gw dhcpd[812]: DHCPACK on 192.168.1.60 to 00:50:56:aa:bb:cc (build-vm) via eth0\n"
    "Dec 15 10:00:02 gw dhcpd[812]: DHCPACK on 192.168.1.61 to 00:80:77:01:02:03 (printer) via eth0\n"
    "Dec 15 10:00:03 gw dhcpd[812]: DHCPACK on 192.168.1.62 to 9c:00:00:00:00:07 via eth0\n";

void renderExtractStates(const QDir& out, const QString& variant, const std::string& baseURL) {
    QTemporaryDir scratch;
    auto prefs = themedPrefs(scratch, variant);
    (void)prefs->SetText("quorvalan.baseURL", baseURL);
    auto keys = std::make_shared<settings::testing::FakeCredentialEntry>();
    keys->secret = lookupd::testing::LoopbackLookupd::kKey;
    auto window = galleryWindow(prefs, keys);
    ui::Controller& c = window->controller();
    c.onExtractText();
    auto& page = *static_cast<ui::ExtractPage*>(c.extractPage);
    const auto extract = [&](const QString& text) {
        page.input()->setPlainText(text);
        page.extract();
        for (int i = 0; i < 500 && page.extracting(); ++i) QTest::qWait(10);
    };
    save(*window, out, QStringLiteral("extract-empty-%1").arg(variant));
    extract(QString::fromUtf8(kExtractSample));
    save(*window, out, QStringLiteral("extract-results-%1").arg(variant));
    page.filterSelect()->setCurrentIndex(1);
    save(*window, out, QStringLiteral("extract-filtered-%1").arg(variant));
    page.filterSelect()->setCurrentIndex(0);
    page.showDetails(0);
    if (auto* dialog = window->findChild<ui::ExtractDetailsDialog*>()) {
        (void)QTest::qWaitForWindowExposed(dialog);
        save(*dialog, out, QStringLiteral("extract-details-%1").arg(variant));
        dialog->reject();
    }
    (void)c.store->SetAPIKey("qv_live_revoked");
    extract(QString::fromUtf8(kExtractSample));
    save(*window, out, QStringLiteral("extract-error-%1").arg(variant));
    window.reset();
    (void)ui::waitForBackground(std::chrono::seconds(5));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_gallery OUT_DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const QString& variant : {QStringLiteral("light"), QStringLiteral("dark")}) {
        for (const bool signedIn : {false, true}) renderStates(out, variant, signedIn);
    }
    for (const QString& variant : {QStringLiteral("light"), QStringLiteral("dark")}) renderHistory(out, variant);
    for (const QString& variant : {QStringLiteral("light"), QStringLiteral("dark")}) renderHostileResults(out, variant);
    for (const QString& variant : {QStringLiteral("light"), QStringLiteral("dark")}) renderPresence(out, variant);
    for (const QString& variant : {QStringLiteral("light"), QStringLiteral("dark")}) renderWatch(out, variant);
    const lookupd::testing::LoopbackLookupd service(QV_LOOKUPD_FIXTURES, QDir::tempPath().toStdString());
    if (!service.ok()) {
        std::fprintf(stderr, "ui_gallery: the lookup service did not start: %s\n", service.error().c_str());
        return 1;
    }
    for (const QString& variant : {QStringLiteral("light"), QStringLiteral("dark")}) {
        renderExtractStates(out, variant, service.url());
    }
    return 0;
}
