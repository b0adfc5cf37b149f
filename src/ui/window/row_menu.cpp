// The row menu of the results table and its two service actions.

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "apiclient/client.h"
#include "apiclient/service_name.h"
#include "base/quote.h"
#include "product/service_addresses.h"
#include "rows/identity.h"
#include "settings/settings.h"
#include "theme/icons.h"
#include "ui/widgets/popup_menu.h"
#include "ui/window/background.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"
#include "ui/window/post.h"
#include "ui/window/row_actions.h"
#include "ui/widgets/utf8_text.h"

namespace qv::ui {
namespace {

// The deadline is applied to the lifetime context given to each lookup, so a service that does not
// answer ends the lookup after 30 seconds.
constexpr auto kLookupDeadline = std::chrono::seconds(30);

QString websiteName() { return utf8Text(product::kWebsiteName); }
QString serviceName(const Controller& c) { return utf8Text(apiclient::serviceName(c.store->BaseURL())); }

// Compares pointer identity against the rows the controller holds now. Any row pointer kept across
// the interface thread is dereferenced only after this check.
bool ownsRow(const Controller& c, const rows::Row* row) {
    return std::any_of(c.rows.begin(), c.rows.end(), [row](const auto& owned) { return owned.get() == row; });
}

// A transport failure is checked first, then an error the service itself reported. Both are shown
// in the status line and leave the row unchanged.
void applyLookup(Controller& c, rows::Row* row, const std::string& mac,
                 const std::expected<apiclient::Result, Error>& outcome) {
    if (!outcome) return c.setStatus(QStringLiteral("MAC lookup failed: ") + utf8Text(outcome.error().message()));
    if (outcome->Error) return c.setStatus(QStringLiteral("MAC lookup failed: ") + utf8Text(*outcome->Error));
    // A new scan may have replaced the rows while the lookup ran (and a new
    // row may even sit at the old address).
    if (!ownsRow(c, row) || rows::canonicalMAC(row->MAC) != rows::canonicalMAC(mac)) return;
    // The row is enriched only after it is confirmed to be current and still to hold the same MAC.
    // Then the table and summary are redrawn.
    rows::applyEnrichment(*row, *outcome);
    c.refreshTable();
    c.refreshSummary();
    // An empty Organization after enrichment reads as "<mac> has no registered vendor."; otherwise
    // the status says "<mac> identified as <vendor>."
    c.setStatus(row->Organization.empty() ? utf8Text(fmt::format("{} has no registered vendor.", mac))
                                          : utf8Text(fmt::format("{} identified as {}.", mac, row->Organization)));
}

// The character check is separate from the length check because lookupURL puts the MAC text into
// the address exactly as given. A text like "aa bb cc dd ee ff" fails on its spaces whatever
// canonicalMAC makes of it.
bool isMACText(std::string_view mac) {
    const bool allowed = std::all_of(mac.begin(), mac.end(), [](char ch) {
        return std::isxdigit(static_cast<unsigned char>(ch)) || ch == ':' || ch == '-' || ch == '.';
    });
    return allowed && rows::canonicalMAC(mac).size() == 12;
}

}  // namespace

// The value is converted to a QString once, when the menu is built, and the item is disabled for
// an empty value, so the action never copies an empty text.
MenuEntry copyMenuEntry(Controller& c, const char* label, const char* icon, const std::string& value) {
    const QString name = QString::fromLatin1(label);
    return {
        .Label = name,
        .Icon = theme::icon(QString::fromLatin1(icon)),
        .Disabled = value.empty(),
        .Separator = false,
        .Action =
            [&c, name, value = utf8Text(value)] {
                QGuiApplication::clipboard()->setText(value);
                c.showToast(name + QStringLiteral(" copied to clipboard."));
            },
    };
}

std::vector<MenuEntry> buildRowMenu(Controller& c, rows::Row& row) {
    std::string device = rows::deviceCell(row);
    // A device cell of "-" is treated as no device, which leaves "Copy device" disabled.
    if (device == "-") device.clear();
    std::vector<MenuEntry> entries = identityCopyEntries(c, row);
    entries.insert(entries.end(), {
        copyMenuEntry(c, "Copy device", "computer", device),
        {.Label = {}, .Icon = {}, .Disabled = false, .Separator = true, .Action = {}},
        {.Label = QStringLiteral("Lookup MAC address"),
         .Icon = theme::icon(QStringLiteral("search")),
         .Disabled = false,
         .Separator = false,
         .Action = [&c, target = &row] {
             // The row pointer is checked again when the item is chosen, because a new scan may
             // replace the rows while the menu is open.
             if (ownsRow(c, target)) lookupRow(c, *target);
         }},
    });
    // The "View on" item is added only for the built-in service. It captures the MAC by value and
    // is disabled when the row has none.
    if (hasLookupPages(c.store->BaseURL())) {
        entries.push_back({.Label = QStringLiteral("View on ") + websiteName(),
                           .Icon = theme::icon(QStringLiteral("arrowForward")),
                           .Disabled = row.MAC.empty(),
                           .Separator = false,
                           .Action = [&c, mac = row.MAC] { openOnWebsite(c, mac); }});
    }
    return entries;
}

PopupMenu* showRowMenu(Controller& c, rows::Row& row, QPoint globalPos) {
    return showMenu(c.window, buildRowMenu(c, row), globalPos, 0);
}

void lookupRow(Controller& c, rows::Row& row) {
    // When the user is not signed in, the status explains why and the sign-in dialog opens if one
    // is wired. No request is made.
    if (!c.signedIn()) {
        c.setStatus(QStringLiteral("Sign in to look up this MAC address."));
        if (c.onSignIn) c.onSignIn();
        return;
    }
    std::string mac = row.MAC;
    c.setStatus(QStringLiteral("Looking up %1 on %2…").arg(utf8Text(mac), serviceName(c)));
    // The MAC, base URL and key are copied on the interface thread, so the background work never
    // reads the controller. The row pointer is only carried along for applyLookup to check.
    runInBackground([ctx = c.lifetime.withTimeout(kLookupDeadline), baseURL = c.store->BaseURL(),
                     key = c.store->APIKey(), mac = std::move(mac), target = &row,
                     window = QPointer<MainWindow>(c.window)] {
        const apiclient::Client client = apiclient::New(baseURL, key);
        auto outcome = client.Lookup(ctx, mac);
        // The context is cancelled as soon as the lookup returns, ending its 30-second deadline.
        ctx.cancel();
        // The result goes back to the interface thread. If the window is gone by then, the lookup
        // result is dropped.
        postToUi([window, target, mac, outcome = std::move(outcome)] {
            if (window) applyLookup(window->controller(), target, mac, outcome);
        });
    });
}

void openOnWebsite(Controller& c, const std::string& mac) {
    auto url = lookupURL(c.store->BaseURL(), mac);
    // The two failures are reported differently: a link that cannot be built, or a desktop that
    // cannot open it.
    if (!url) return c.setStatus(QStringLiteral("Couldn't build a link for %1.").arg(utf8Text(mac)));
    if (auto opened = c.openURL(*url); !opened)
        c.setStatus(QStringLiteral("Couldn't open the browser: %1").arg(utf8Text(opened.error().message())));
}

bool hasLookupPages(std::string_view baseURL) { return apiclient::isBuiltInService(baseURL); }

std::expected<QUrl, Error> lookupURL(std::string_view baseURL, std::string_view mac) {
    if (!hasLookupPages(baseURL)) {
        return std::unexpected(Error("ui: " + quote(apiclient::serviceName(baseURL)) + " has no lookup pages"));
    }
    // The MAC goes into the address as the row holds it, so it must be one.
    if (!isMACText(mac)) return std::unexpected(Error("ui: not a MAC address: " + quote(mac)));
    // The address is the website's address with "/lookup/" and the MAC appended, for example
    // "/lookup/00:11:22:33:44:55". StrictMode parsing rejects malformed text rather than repairing
    // it.
    return QUrl(utf8Text(std::string(product::kWebsiteURL) + "/lookup/" + std::string(mac)), QUrl::StrictMode);
}

}  // namespace qv::ui
