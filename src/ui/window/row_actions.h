#pragma once

#include <QPoint>
#include <QUrl>

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "rows/row.h"
#include "ui/widgets/menu_entry.h"

namespace qv::history {
struct Device;
}

namespace qv::ui {

class Controller;
class DeviceDetailsDialog;
class DeviceNames;
struct DeviceDetails;
class PopupMenu;

// The row of the results table at `visibleRow`, resolved against the rows the
// table shows now; nullptr when there is no such row any more.
rows::Row* visibleRowAt(Controller& c, int visibleRow);

// The details dialog of a row of the current scan, and of a saved device.
// With `names` the device can be named there, by its MAC.
DeviceDetailsDialog* showOverviewDeviceDetails(Controller& c, const rows::Row& row,
                                               std::shared_ptr<DeviceNames> names = {});
DeviceDetailsDialog* showHistoryDeviceDetails(Controller& c, const history::Device& device,
                                              std::shared_ptr<DeviceNames> names = {});
// Opens the details dialog over the main window; it deletes itself when closed.
DeviceDetailsDialog* showDeviceDetails(Controller& c, const DeviceDetails& details,
                                       std::shared_ptr<DeviceNames> names = {});

// A menu item that copies `value` and says so in a toast ("<label> copied to
// clipboard."); disabled when `value` is empty. `icon` is a theme icon name.
MenuEntry copyMenuEntry(Controller& c, const char* label, const char* icon, const std::string& value);

// The copy items that both row menus begin with: MAC, IP, name and vendor,
// the vendor only once looked up. `Device` is a result row or a saved device.
template <typename Device>
std::vector<MenuEntry> identityCopyEntries(Controller& c, const Device& d) {
    return {
        copyMenuEntry(c, "Copy MAC address", "contentCopy", d.MAC),
        copyMenuEntry(c, "Copy IP address", "computer", d.IP),
        copyMenuEntry(c, "Copy name", "accountCircle", d.Hostname),
        copyMenuEntry(c, "Copy vendor name", "info", d.Enriched ? d.Organization : std::string()),
    };
}

// The row menu: the copy actions, the lookup and the service's page.
std::vector<MenuEntry> buildRowMenu(Controller& c, rows::Row& row);
PopupMenu* showRowMenu(Controller& c, rows::Row& row, QPoint globalPos);

// Looks the row's MAC up at the service off the interface thread and merges
// the result into the row, if the row still belongs to the current scan.
void lookupRow(Controller& c, rows::Row& row);
// Opens the service's page for `mac` in the browser.
void openOnWebsite(Controller& c, const std::string& mac);

// The built-in service's website page for `mac`. A lookup service of the
// user's own (any other `baseURL`) serves only the API, so it has no page:
// an error, as for a MAC text that is not a well-formed address.
std::expected<QUrl, Error> lookupURL(std::string_view baseURL, std::string_view mac);
// Whether lookupURL can link to a page of the service at `baseURL`; the
// "View on" items are left out where it cannot.
bool hasLookupPages(std::string_view baseURL);

}  // namespace qv::ui
