/*
 * Serves one saved scan's devices to the history table, one row per device in stored order. The
 * device column's headline combines a name from the optional nameOf_ lookup with a headline built
 * from hostname, hint, organization and IP, and its subtitle joins the IP with the hint unless the
 * hint repeats the headline or marks this computer. DeviceKindRole gives the kind classified from
 * the device's label, hostname and hint. The arrow column paints no text but answers accessible
 * and tooltip texts. namesChanged signals only the device column, the one that uses the names.
 */
#include "ui/pages/history/history_devices_model.h"

#include <QFont>

#include "devicekind/classify.h"
#include "discover/device.h"
#include "rows/identity.h"
#include "rows/text.h"
#include "theme/fonts.h"
#include "ui/delegates/table_roles.h"
#include "ui/dialogs/details_text.h"
#include "ui/widgets/utf8_text.h"
#include "ui/widgets/network_text.h"

namespace qv::ui {
namespace {

// The arrow column has an empty display caption; headerData gives screen readers "Details" for it
// instead.
constexpr std::array<const char*, HistoryDevicesModel::kColumns> kTitles = {"Device / IP address", "MAC address",
                                                                             "Vendor", ""};
constexpr std::array<TableColumn, HistoryDevicesModel::kColumns> kTableColumns = {{{180, 3}, {156, 0}, {120, 2}, {36, 0}}};

// The address, followed by the hint as the scan's own page shows it under
// the headline: not when it is the headline already, nor this computer's marker.
std::string subtitle(const history::Device& device, std::string_view headline) {
    // The hint is trimmed first, so "  Printer " compares as "Printer".
    const std::string_view hint = rows::trimSpace(device.LocalHint);
    if (hint.empty() || hint == discover::kThisDeviceHint || hint == headline) return device.IP;
    return device.IP + " \u00B7 " + std::string(hint);
}

}  // namespace

const std::array<TableColumn, HistoryDevicesModel::kColumns>& HistoryDevicesModel::tableColumns() { return kTableColumns; }

void HistoryDevicesModel::setDevices(std::vector<history::Device> devices) {
    beginResetModel();
    devices_ = std::move(devices);
    endResetModel();
}

// Emits nothing; call namesChanged to make views redraw with the new lookup.
void HistoryDevicesModel::setNameOf(std::function<std::string(std::string_view mac)> nameOf) {
    nameOf_ = std::move(nameOf);
}

void HistoryDevicesModel::namesChanged() {
    // An empty list emits nothing, since index(-1, …) would be invalid; otherwise every row of the
    // device column is marked changed.
    if (!devices_.empty()) emit dataChanged(index(0, historyColDevice), index(rowCount() - 1, historyColDevice));
}

const history::Device* HistoryDevicesModel::deviceAt(int row) const {
    // Negative rows and rows past the end give nullptr, so callers can pass any row from a view.
    if (row < 0 || static_cast<std::size_t>(row) >= devices_.size()) return nullptr;
    return &devices_[static_cast<std::size_t>(row)];
}

int HistoryDevicesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(devices_.size());
}

int HistoryDevicesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant HistoryDevicesModel::data(const QModelIndex& index, int role) const {
    const history::Device* device = index.isValid() ? deviceAt(index.row()) : nullptr;
    if (!device) return {};
    // Display and accessible text share one answer, so the screen reader reads the painted text.
    const bool asText = role == Qt::DisplayRole || role == Qt::AccessibleTextRole;
    switch (index.column()) {
    case historyColDevice: {
        // The kind the identity delegate draws, as an int.
        if (role == DeviceKindRole) {
            return static_cast<int>(devicekind::FromLabel(device->DeviceLabel, device->Hostname, device->LocalHint));
        }
        // Any other role of the device column falls through to an empty answer.
        if (!asText && role != SubtitleRole && role != Qt::AccessibleDescriptionRole) break;
        // Without a lookup set, the given name is empty and only the computed headline remains.
        const std::string given = nameOf_ ? nameOf_(device->MAC) : std::string();
        const std::string headline = rows::namedHeadline(
            given, rows::deviceHeadline(device->Hostname, device->LocalHint, device->Organization, device->IP));
        // Display and accessible text give the headline; SubtitleRole and the accessible
        // description give the subtitle, which is built from that same headline.
        return networkText(asText ? headline : subtitle(*device, headline));
    }
    case historyColMAC:
        if (asText) return networkText(device->MAC);
        // The MAC column uses the monospaced face.
        if (role == Qt::FontRole) return theme::font(theme::FontResource::IBMPlexMonoRegular, 13);
        break;
    case historyColVendor:
        if (asText) return networkText(historyVendorCell(*device));
        break;
    case historyColArrow:
        // The arrow cell has no display text; screen readers hear "Details" and the pointer gets a
        // tooltip.
        if (role == Qt::AccessibleTextRole) return QStringLiteral("Details");
        if (role == Qt::ToolTipRole) return QStringLiteral("View saved details");
        break;
    default: break;
    }
    return {};
}

QVariant HistoryDevicesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    // Checked before the general branch, which would answer the empty caption for this column.
    if (role == Qt::AccessibleTextRole && section == historyColArrow) return QStringLiteral("Details");
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return QLatin1String(kTitles[static_cast<std::size_t>(section)]);
    }
    return {};
}

}  // namespace qv::ui
