/*
 * Builds the context menu for a saved device and shows it at a screen point. The menu starts from
 * the shared identity copy entries and adds a copy of the notes. When hasLookupPages accepts
 * `baseURL`, it then appends a separator and a link to the device's page on the website.
 */
#include "ui/pages/history/history_row_menu.h"

#include "product/service_addresses.h"
#include "theme/icons.h"
#include "ui/widgets/popup_menu.h"
#include "ui/widgets/utf8_text.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"
#include "ui/window/row_actions.h"

namespace qv::ui {

std::vector<MenuEntry> buildHistoryRowMenu(Controller& c, const std::string& baseURL, const history::Device& device) {
    std::vector<MenuEntry> entries = identityCopyEntries(c, device);
    entries.push_back(copyMenuEntry(c, "Copy notes", "storage", device.Notes));
    // When hasLookupPages rejects `baseURL`, the menu holds only copy entries, with no trailing
    // separator.
    if (!hasLookupPages(baseURL)) return entries;
    // The action keeps its own copies of `baseURL` and the MAC, so it does not depend on `device`
    // or the caller's string outliving this call. It holds `c` by reference, so the controller
    // must outlive the menu.
    entries.insert(entries.end(), {
        {.Label = {}, .Icon = {}, .Disabled = false, .Separator = true, .Action = {}},
        {.Label = QStringLiteral("View on ") + utf8Text(product::kWebsiteName),
         .Icon = theme::icon(QStringLiteral("arrowForward")),
         .Disabled = device.MAC.empty(),
         .Separator = false,
         .Action =
             [&c, baseURL, mac = device.MAC] {
                 // When lookupURL yields nothing, choosing the entry does nothing.
                 if (auto url = lookupURL(baseURL, mac)) c.openURL(*url);
             }},
    });
    return entries;
}

PopupMenu* showHistoryRowMenu(Controller& c, const std::string& baseURL, QPoint globalPos,
                              const history::Device& device) {
    return showMenu(c.window, buildHistoryRowMenu(c, baseURL, device), globalPos, 0);
}

}  // namespace qv::ui
