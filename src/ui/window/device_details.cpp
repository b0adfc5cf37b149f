// The details dialog as the overview and the history page open it.

#include <QPointer>

#include "history/history.h"
#include "presence/mac_key.h"
#include "rows/badge.h"
#include "rows/identity.h"
#include "settings/settings.h"
#include "ui/dialogs/details_text.h"
#include "ui/dialogs/device_details_dialog.h"
#include "ui/pages/overview/results_model.h"
#include "ui/widgets/utf8_text.h"
#include "ui/window/controller.h"
#include "ui/window/device_names.h"
#include "ui/window/main_window.h"
#include "ui/window/row_actions.h"
#include "vendordb/installed.h"

namespace qv::ui {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The label is an ASCII literal read as Latin-1; the value passes through displayValue before it
// is converted.
DeviceDetail detail(const char* label, std::string_view value) {
    return {QString::fromLatin1(label), text(displayValue(value))};
}

// Fills the fields that the overview and history dialogs share. The details list stays empty and
// naming stays off until the caller fills them and calls offerNaming.
DeviceDetails prepared(std::string_view hostname, std::string_view hint, std::string_view organization,
                       const std::string& ip, const std::string& mac, const rows::Badge& badge,
                       std::string_view explanation, bool randomized) {
    return {
        .headline = text(rows::deviceHeadline(hostname, hint, organization, ip)),
        .mac = text(mac),
        .badgeText = text(badge.text),
        .badgeTone = badge.tone,
        .badgeShown = badge.shown,
        .evidence = text(evidenceText(explanation, randomized)),
        .details = {},
        .nameable = false,
        .givenName = {},
        .givenNote = {},
    };
}

// Where the vendor text came from. A row the registry here could have named
// says why it did not, so the missing vendor has a reason.
std::string vendorSource(const rows::Row& row) {
    // A row answered by the local registry cites the registry's date when the loaded registry has
    // one, appended in parentheses after the answer note.
    if (row.AnsweredLocally) {
        const vendordb::LocalVendors* local = vendordb::loadedLocalVendors();
        if (local && local->updated()) {
            return rows::answerSourceNote(row) + " (IEEE registry of " + vendordb::dateText(*local->updated()) + ")";
        }
        return rows::answerSourceNote(row);
    }
    // A row the lookup service enriched gets no Source line.
    if (row.Enriched) return {};
    // A row neither answered locally nor enriched gets a reason only when the registry is not
    // installed or is unreadable. NotLoaded and Loaded fall through to an empty text, which adds
    // no line.
    switch (vendordb::localVendorsState()) {
        case vendordb::RegistryState::NotInstalled: return "no IEEE registry on this computer (package ieee-data)";
        case vendordb::RegistryState::Unreadable: return "the IEEE registry on this computer could not be read";
        case vendordb::RegistryState::NotLoaded:
        case vendordb::RegistryState::Loaded: break;
    }
    return {};
}

// A device is named by its MAC; one without a MAC cannot be.
void offerNaming(DeviceDetails& details, const DeviceNames* store, const std::string& mac) {
    // Naming needs both a names store and a MAC that macKey accepts. Otherwise the given name and
    // note stay empty and the dialog offers no naming.
    details.nameable = store && !presence::macKey(mac).empty();
    if (!details.nameable) return;
    if (const names::DeviceName* given = store->find(mac)) {
        details.givenName = text(given->Name);
        details.givenNote = text(given->Note);
    }
}

}  // namespace

// Maps an index among the table's visible rows to its row. Without a model, or for a negative or
// too large index, it returns nullptr.
rows::Row* visibleRowAt(Controller& c, int visibleRow) {
    if (!c.tableModel) return nullptr;
    const std::vector<rows::Row*>& visible = c.tableModel->visibleRows();
    if (visibleRow < 0 || static_cast<std::size_t>(visibleRow) >= visible.size()) return nullptr;
    return visible[static_cast<std::size_t>(visibleRow)];
}

DeviceDetailsDialog* showOverviewDeviceDetails(Controller& c, const rows::Row& row, std::shared_ptr<DeviceNames> names) {
    // Whether a key is stored changes both the badge and the vendor text, so the value is read
    // once and used for both.
    const bool signedIn = c.signedIn();
    DeviceDetails details = prepared(row.Hostname, row.LocalHint, row.Organization, row.IP, row.MAC,
                                     rows::rowSignalBadge(row, signedIn), row.Explanation, row.Randomized);
    // This replaces the headline that prepared built with the headline for an unnamed row.
    details.headline = text(rows::unnamedHeadline(row));
    offerNaming(details, names.get(), row.MAC);
    details.details = {
        detail("IP address", row.IP),
        detail("Vendor", rows::vendorCell(row, signedIn)),
        detail("Device type", rows::deviceCell(row)),
        // Here the scanning computer's hint is shown, though the device text leaves it out.
        detail("Local discovery", row.LocalHint),
    };
    // The Source line is added only when vendorSource found something to say.
    if (const std::string source = vendorSource(row); !source.empty()) details.details.push_back(detail("Source", source));
    return showDeviceDetails(c, details, std::move(names));
}

DeviceDetailsDialog* showHistoryDeviceDetails(Controller& c, const history::Device& device,
                                              std::shared_ptr<DeviceNames> names) {
    // A history device has no row, so its badge is built from the stored flags, with "Not
    // enriched" as the text for an unenriched device.
    const rows::Badge badge =
        rows::signalBadgeFor(device.Enriched, device.VendorKnown, device.Randomized, device.Virtualized, "Not enriched");
    DeviceDetails details = prepared(device.Hostname, device.LocalHint, device.Organization, device.IP, device.MAC,
                                     badge, device.Explanation, device.Randomized);
    offerNaming(details, names.get(), device.MAC);
    // The history dialog has no Source line, because vendorSource reads a row.
    details.details = {
        detail("IP address", device.IP),
        detail("Vendor", historyVendorCell(device)),
        detail("Device type", device.DeviceLabel),
        detail("Local discovery", device.LocalHint),
    };
    return showDeviceDetails(c, details, std::move(names));
}

DeviceDetailsDialog* showDeviceDetails(Controller& c, const DeviceDetails& details, std::shared_ptr<DeviceNames> names) {
    // A failure to build or open the link is not reported from the dialog.
    std::function<void()> viewOnWebsite;
    // Without lookup pages for the base URL, viewOnWebsite stays empty. The lambda captures the
    // controller by reference; the dialog is a child of c.window, whose widgets are destroyed
    // before the controller.
    if (hasLookupPages(c.store->BaseURL())) {
        viewOnWebsite = [&c, mac = details.mac.trimmed().toStdString()] {
            // lookupURL may produce no address, and then nothing opens.
            if (auto url = lookupURL(c.store->BaseURL(), mac)) c.openURL(*url);
        };
    }
    SaveDeviceName saveName;
    // The save callback holds its own shared_ptr to the names, so they outlive the dialog. It
    // replies with an empty string on success and with an explanation on failure.
    if (names && details.nameable) {
        saveName = [names, mac = details.mac.toStdString()](const QString& name, const QString& note,
                                                            std::function<void(const QString&)> reply) {
            names->set(mac, {.Name = name.toStdString(), .Note = note.toStdString()},
                       [reply = std::move(reply)](const std::expected<void, Error>& saved) {
                           reply(saved ? QString()
                                       : QStringLiteral("The name was not saved: %1").arg(utf8Text(saved.error().message())));
                       });
        };
    }
    auto* dialog = new DeviceDetailsDialog(details, std::move(viewOnWebsite), c.window, std::move(saveName));
    // The dialog deletes itself once finished, so the returned pointer is valid only until then.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // open() shows the dialog window-modal and returns at once.
    dialog->open();
    return dialog;
}

}  // namespace qv::ui
