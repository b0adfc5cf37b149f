/*
 * Switches the window between its four pages and keeps the sidebar, the overview's notice and the
 * settings texts in step with whether an API key is stored. showPage hides every page and clears
 * every sidebar highlight before showing one page, and the history page also reloads when shown.
 * The close path stops a running scan, stores the window size off the interface thread, cancels
 * the lifetime context and only then closes the window. The remaining handlers route extract
 * requests, status text, toasts, window fitting and website links through the controller's members
 * and its desktop seams such as inform and openURL.
 */
#include "ui/window/controller.h"

#include <QLabel>
#include <QScreen>
#include <QStackedWidget>

#include "apiclient/service_name.h"
#include "product/service_addresses.h"
#include "settings/settings.h"
#include "ui/window/account_status.h"
#include "ui/pages/overview/overview_page.h"
#include "ui/window/main_window.h"
#include "ui/widgets/sidebar_nav_button.h"
#include "ui/widgets/utf8_text.h"
#include "ui/pages/overview/scan_status_line.h"
#include "ui/window/work_area.h"
#include "vendordb/installed.h"

namespace qv::ui {


// Null pages and buttons are skipped, because a page that has not been built leaves its pointer
// null.
void Controller::hideAllPages() {
    for (QWidget* page : std::initializer_list<QWidget*>{overviewPage, extractPage, historyPage, settingsPage}) {
        if (page) page->hide();
    }
    for (SidebarNavButton* nav : {overviewNav, extractNav, historyNav, settingsNav}) {
        if (nav) nav->setActive(false);
    }
}

// A null page returns before anything is hidden, so the current page and highlight stay. Otherwise
// everything is cleared first, so a switch never leaves two pages shown or two buttons lit.
void Controller::showPage(QWidget* page, SidebarNavButton* nav) {
    if (!page) return;
    hideAllPages();
    pageStack->setCurrentWidget(page);
    page->show();
    if (nav) nav->setActive(true);
}

void Controller::showOverviewPage() { showPage(overviewPage, overviewNav); }
void Controller::showExtractPage() { showPage(extractPage, extractNav); }
void Controller::showSettingsPage() { showPage(settingsPage, settingsNav); }

void Controller::showHistoryPage() {
    showPage(historyPage, historyNav);
    // historyPage is checked again because showPage returned early when it is null, and then no
    // reload is wanted.
    if (historyPage && historyRefresh) historyRefresh();
}

void Controller::refreshHistoryIfShown() {
    // A hidden history page is not reloaded now; showHistoryPage reloads it when it is next shown.
    if (historyPage && historyPage->isVisible() && historyRefresh) historyRefresh();
}

void Controller::refreshSignInButton() {
    refreshSidebarStatus();
    refreshNoKeyNotice();
    if (settingsAccountRefresh) settingsAccountRefresh();
    refreshTable();  // the vendor column's texts depend on it
}

void Controller::refreshSidebarStatus() {
    if (!sidebarStatusHeading || !sidebarStatusDetail) return;
    // "Signed in" means a non-empty stored key. The keyring state decides the texts and whether
    // "Unlock" is offered.
    const AccountTexts texts = accountTexts(!store->APIKey().empty(), store->Keyring());
    sidebarStatusHeading->setText(texts.heading);
    // "Unlock" is a link of the detail line, so the sidebar keeps its two labels.
    sidebarStatusDetail->setText(texts.canUnlock ? texts.sidebarDetail.toHtmlEscaped() +
                                                       QStringLiteral(" <a href=\"unlock\">Unlock</a>")
                                                 : texts.sidebarDetail.toHtmlEscaped());
    // The accessible name gets the plain, unescaped detail without the link markup, so assistive
    // tools read the text rather than HTML.
    sidebarStatusDetail->setAccessibleName(texts.sidebarDetail);
}

void Controller::refreshNoKeyNotice() {
    if (!noKeyNotice || !neutralNote) return;
    const bool signedIn = !store->APIKey().empty();
    // Exactly one of the two is visible: for example, an empty key shows noKeyNotice and hides
    // neutralNote.
    noKeyNotice->setVisible(!signedIn);
    neutralNote->setVisible(signedIn);
}

void Controller::onCloseRequested(bool ask) {
    if (scanning) {
        if (ask &&
            !confirm(QStringLiteral("Scan in progress"), QStringLiteral("A scan is still running. Quit anyway?"))) {
            return;
        }
        // userStopped is set before scanCancel runs, so anything that reads it after the cancel
        // already sees true.
        if (scanCancel) {
            userStopped = true;
            scanCancel();
        }
    }
    // A size that cannot be stored only costs the next start its size; the
    // writer logs it. The application waits for it once the window is gone.
    store->SetWindowSizeInBackground(static_cast<float>(window->width()), static_cast<float>(window->height()), {});
    // Cancelling the lifetime context before closeNow ends the update check and reports. closeNow
    // sets the flag that lets closeEvent accept the close.
    lifetime.cancel();
    window->closeNow();
}

void Controller::onExtractText() {
    // Without a key the registry on this computer extracts and looks up.
    if (!store->APIKey().empty() || vendordb::localVendorsInstalled()) {
        showExtractPage();
        return;
    }
    // The service name comes from the stored base URL, so the message names whichever service is
    // configured.
    inform(QStringLiteral("Sign in required"),
                             QStringLiteral("Extracting and looking up MAC addresses needs a %1 API key. "
                                            "Sign in first, then try again.")
                                 .arg(utf8Text(apiclient::serviceName(store->BaseURL()))));
}

void Controller::setStatus(const QString& text) {
    if (statusLine) statusLine->setText(text);
}

void Controller::showToast(const QString& message) { ui::showToast(window, toast, message); }

void Controller::fitToWorkArea() {
    const QScreen* screen = window->screen();
    // With no screen, a non-positive pixel ratio or an empty available area, the window keeps its
    // size.
    if (!screen || screen->devicePixelRatio() <= 0) return;
    const QSize available = screen->availableGeometry().size();
    if (available.isEmpty()) return;
    const QSize fitted = clampToWorkArea(window->size(), available, window->minimumSizeHint());
    // The window is resized only when clamping changed the size, so a window that already fits
    // gets no resize.
    if (fitted != window->size()) window->resize(fitted);
}

void Controller::openWebsite(const QString& path) {
    // The path is appended to the website address as given, so it must start with "/", as "/docs"
    // does.
    openURL(QUrl(QLatin1String(product::kWebsiteURL) + path));
}

}  // namespace qv::ui
