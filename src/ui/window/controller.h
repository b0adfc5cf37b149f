#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/widgets/toast.h"

class QApplication;
class QLabel;
class QStackedWidget;
class QWidget;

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

class MainWindow;
class SidebarNavButton;
class StatusHoverTarget;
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

    QWidget* overviewPage = nullptr;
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

    // The overview's account notice and the note that replaces it once a key is stored.
    QWidget* noKeyNotice = nullptr;
    QWidget* neutralNote = nullptr;
    // Sets the settings page's account texts from the stored key; set by that page.
    std::function<void()> settingsAccountRefresh;

    QLabel* statusText = nullptr;
    StatusHoverTarget* statusHover = nullptr;

    QWidget* updateBanner = nullptr;
    ThemedText* updateBannerText = nullptr;
    QString updateBannerURL;

    QPointer<Toast> toast;

    bool scanning = false;
    std::function<void()> scanCancel;
    bool userStopped = false;

    // Operations of pages still to come; the menu and sidebar call them when set.
    std::function<void()> onScan;
    std::function<void()> onSignIn;
    std::function<void()> onShareScan;
    std::function<void(int format)> exportDevices;

    // Seams to the desktop, replaced in tests: a yes/no question, opening a
    // web address, the update check (runs off the interface thread; empty
    // means no check).
    std::function<bool(const QString& title, const QString& question)> confirm;
    std::function<void(const QString& title, const QString& text)> inform;
    std::function<void(const QUrl&)> openURL;
    std::function<std::optional<UpdateOffer>(const std::string& baseURL)> latestRelease;

    void showOverviewPage();
    void showExtractPage();
    void showHistoryPage();
    void showSettingsPage();
    void hideAllPages();

    // Refreshes everything that depends on whether an API key is stored.
    void refreshSignInButton();
    void refreshSidebarStatus();
    // Shows noKeyNotice without a stored key, else neutralNote.
    void refreshNoKeyNotice();

    // The window's close handler, also "Close Window": asks first while a
    // scan runs, then stores the window size and closes.
    void onCloseRequested();

    // The extract page when an API key is stored, else an explanation.
    void onExtractText();

    // Writes a text to the window's status line.
    void setStatus(const QString& text);
    void showToast(const QString& message);

    // Shrinks the window into the screen's available area.
    void fitToWorkArea();

    // Opens a page of the service's website.
    void openWebsite(const QString& path);

private:
    void showPage(QWidget* page, SidebarNavButton* nav);
};

}  // namespace qv::ui
