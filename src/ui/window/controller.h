#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "discover/subnet.h"
#include "rows/filter.h"
#include "rows/row.h"
#include "ui/scan/scan_source.h"
#include "ui/widgets/toast.h"

class QApplication;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QWidget;

namespace qv::apiclient {
struct BatchResult;
}
namespace qv::community {
struct Client;
class Store;
}
namespace qv::history {
class Store;
}
namespace qv::settings {
class Store;
}

namespace qv::ui {

class EmbeddedProgress;
class InterfacePicker;
class MainWindow;
class OverviewPage;
class ResultsModel;
struct ScanRun;
class SidebarNavButton;
class ScanStatusLine;
class ThemedText;

// A newer release that the update check found.
struct UpdateOffer {
    std::string latestVersion;
    std::string downloadURL;
};

// The one record that owns the interface's state. Everything here lives on
// the interface thread; background work reaches it only through postToUi.
class Controller {
public:
    QApplication* app = nullptr;
    MainWindow* window = nullptr;
    std::shared_ptr<settings::Store> store;
    std::shared_ptr<history::Store> history;
    std::shared_ptr<community::Store> communityStore;
    std::shared_ptr<community::Client> communityClient;
    QIcon logo;

    OverviewPage* overviewPage = nullptr;
    QWidget* extractPage = nullptr;
    QWidget* historyPage = nullptr;
    QWidget* settingsPage = nullptr;
    QStackedWidget* pageStack = nullptr;
    SidebarNavButton* overviewNav = nullptr;
    SidebarNavButton* extractNav = nullptr;
    SidebarNavButton* historyNav = nullptr;
    SidebarNavButton* settingsNav = nullptr;
    // Reloads the history page; set by that page.
    std::function<void()> historyRefresh;
    QLabel* sidebarStatusHeading = nullptr;
    QLabel* sidebarStatusDetail = nullptr;
    QWidget* root = nullptr;

    // The overview page: the current scan's rows and what shows them.
    rows::RowList rows;
    QString searchQuery;
    rows::DeviceFilter deviceFilter = rows::filterAll;
    QLineEdit* searchEntry = nullptr;
    QComboBox* filterSelect = nullptr;
    QTableView* table = nullptr;
    ResultsModel* tableModel = nullptr;
    ThemedText* devicesHeadingCount = nullptr;
    QLabel* tableFooterShowing = nullptr;
    QLabel* tableFooterHint = nullptr;
    // Where the account notice goes, at the bottom of the workspace.
    QWidget* accountNoticeSlot = nullptr;
    // The overview's account notice and the note that replaces it once a key is stored.
    QWidget* noKeyNotice = nullptr;
    QWidget* neutralNote = nullptr;
    // Sets the settings page's account texts from the stored key; set by that page.
    std::function<void()> settingsAccountRefresh;
    ScanStatusLine* statusLine = nullptr;
    QLabel* deviceCount = nullptr;
    QLabel* vendorCount = nullptr;
    EmbeddedProgress* scanProgress = nullptr;
    QWidget* scanAction = nullptr;
    QPushButton* scanBtn = nullptr;
    InterfacePicker* interfacePicker = nullptr;
    QPushButton* advancedBtn = nullptr;
    QPushButton* shareBtn = nullptr;
    QStackedWidget* body = nullptr;
    QWidget* emptyState = nullptr;
    QWidget* errorState = nullptr;
    QWidget* tableCard = nullptr;

    QWidget* updateBanner = nullptr;
    ThemedText* updateBannerText = nullptr;
    QString updateBannerURL;

    QPointer<Toast> toast;

    bool scanning = false;
    std::function<void()> scanCancel;
    bool userStopped = false;

    // Ends when the window closes: background work that outlives a scan
    // (the update check, reports) runs under it.
    Context lifetime;

    // Operations of pages still to come; the menu and pages call them when set.
    std::function<void()> onSignIn;
    std::function<void()> onShareScan;
    // Opens the details of a visible row of the results table.
    std::function<void(int visibleRow)> showOverviewDeviceDetails;

    // Seams to the desktop, replaced in tests: a yes/no question, an
    // information and an error dialog, the save-file dialog (the chosen path,
    // empty when cancelled), opening a web address (an error when no browser
    // could be started), the update check (runs off the interface thread;
    // empty means no check), discovery.
    std::function<bool(const QString& title, const QString& question)> confirm;
    std::function<void(const QString& title, const QString& text)> inform;
    std::function<void(const QString& title, const QString& text)> showError;
    std::function<QString(const QString& suggestedName)> chooseSaveFile;
    std::function<std::expected<void, Error>(const QUrl&)> openURL;
    std::function<std::optional<UpdateOffer>(const Context&, const std::string& baseURL)> latestRelease;
    ScanSource scanSource;

    void showOverviewPage();
    void showExtractPage();
    void showHistoryPage();
    // Reloads the history page when it is the page shown.
    void refreshHistoryIfShown();
    void showSettingsPage();
    void hideAllPages();

    // Refreshes everything that depends on whether an API key is stored.
    void refreshSignInButton();
    void refreshSidebarStatus();
    // Shows noKeyNotice without a stored key, else neutralNote.
    void refreshNoKeyNotice();

    // The window's close handler, also "Close Window": asks first while a
    // scan runs (unless `ask` is false: a logout or `kill` wants no
    // question), then stops the scan, stores the window size and closes.
    void onCloseRequested(bool ask = true);

    // The extract page when an API key is stored, else an explanation.
    void onExtractText();

    // Writes a text to the window's status line, shortened to fit; the
    // status tooltip holds the whole text.
    void setStatus(const QString& text);

    // The scan workflow (scan_workflow.cpp).
    void onScanButtonTapped();
    void onScan();
    void onAdvancedScan();
    // `keepView`: a watch pass, which leaves the search, the filter and the
    // selected device as the person set them.
    void runScan(bool advanced, bool keepView = false);
    void onStopScan();
    void beginIndeterminateProgress();
    void endIndeterminateProgress();
    // Posted by the scan task, in the order it posts them.
    void showScanProgress(const std::shared_ptr<ScanRun>& run, double fraction, bool finishing);
    // A status of `run` that a later phase has not overtaken (a stop).
    void showScanStatus(const ScanRun& run, const QString& text);
    // Appends a slice of the devices that the scan queued and posts the rest;
    // true when more were left.
    bool appendPendingRows(const std::shared_ptr<ScanRun>& run);
    // Gives rows the hints their devices announced after being reported.
    void applyDeviceUpdates(ScanRun& run);
    // The coalesced refresh of `run`'s table and counts while it discovers.
    void refreshWhileScanning(const ScanRun& run);
    void finishDiscovered(const ScanRun& run);
    // `service` names the lookup service that answered, for the final status.
    void finishEnrichment(const ScanRun& run, const apiclient::BatchResult& batch, const std::vector<std::string>& macs,
                          const QString& service, const QString& notes);
    void finishScan(const QString& message);
    void finishStopped(const ScanRun& run);
    void finishScanError(const Error& error);
    // Adds the scan to the history, written off the interface thread, and
    // compares it with the earlier scans of its network; what changed, and a
    // failure, are added to the status. `gatewayIP` picks the row whose MAC
    // tells this network from others with the same subnet.
    void saveHistory(const std::string& subnetLabel, const std::string& networkName, bool stopped,
                     const std::string& gatewayIP = {});
    // Sends the vendor-prefix signals of this scan that are due, off the
    // interface thread, unless reporting is off.
    void reportCommunitySignals();

    // The overview page (pages/overview).
    void refreshSummary();
    void refreshTableFooter();
    // Recomputes the visible rows after rows, search or filter changed.
    void refreshTable();
    void showEmptyState();
    void showErrorState();
    void showResults();
    std::optional<discover::LocalSubnet> selectedSubnet() const;
    bool signedIn();

    // Saves the visible rows in the format of exportFormats[format].
    void exportDevices(int format);
    void showToast(const QString& message);

    // Shrinks the window into the screen's available area.
    void fitToWorkArea();

    // Opens a page of the service's website.
    void openWebsite(const QString& path);

private:
    void showPage(QWidget* page, SidebarNavButton* nav);
};

}  // namespace qv::ui
