/*
 * Serves the overview's results table: the visible rows it is handed, one column per field. For
 * each cell it answers display, accessibility, tooltip and delegate roles. The texts come from the
 * rows helpers and pass through networkText or utf8Text. setVisibleRows is the only way the rows
 * change: it inserts when the new list extends the old one and resets otherwise. It also records
 * the signed-in state that data() uses for every cell, so all cells agree until the next refresh.
 */
#include "ui/pages/overview/results_model.h"

#include <QFont>
#include <QStringList>

#include <algorithm>

#include "rows/badge.h"
#include "rows/identity.h"
#include "theme/fonts.h"
#include "ui/delegates/table_roles.h"
#include "ui/widgets/utf8_text.h"
#include "ui/widgets/network_text.h"

namespace qv::ui {
namespace {

// The titles follow the Column enum order; the arrow column's title is empty, and headerData gives
// it an accessible text of its own.
constexpr std::array<const char*, ResultsModel::kColumns> kTitles = {"Device", "IP address", "MAC address",
                                                                        "Vendor", "Signals", ""};
// At the default window every column shows without scrolling; device and
// vendor, whose texts elide, take the width beyond.
constexpr std::array<TableColumn, ResultsModel::kColumns> kTableColumns = {
    {{180, 3}, {140, 0}, {156, 0}, {120, 2}, {170, 0}, {36, 0}}};

QString localAnswerToolTip() { return QStringLiteral("Vendor from the IEEE registry on this computer"); }

}  // namespace

ResultsModel::ResultsModel(const rows::RowList& rows, std::function<bool()> signedIn, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), signedIn_(std::move(signedIn)) {}

const std::array<TableColumn, ResultsModel::kColumns>& ResultsModel::tableColumns() { return kTableColumns; }

void ResultsModel::setVisibleRows(std::vector<rows::Row*> visible) {
    const bool signedIn = signedIn_();
    // The new list grows the old one when the old list is a prefix of it; the size test comes
    // first, so std::equal never reads past the new list. With old [a, b], new [a, b, c] inserts
    // row 2, new [a, c] resets, and an equal list inserts nothing but still refreshes.
    const bool grows = visible.size() >= visible_.size() && std::equal(visible_.begin(), visible_.end(), visible.begin());
    if (!grows) {
        // Changing the signed-in state inside the reset makes the views fetch every cell with the
        // new state.
        beginResetModel();
        visible_ = std::move(visible);
        signedInShown_ = signedIn;
        endResetModel();
        return;
    }
    const int before = static_cast<int>(visible_.size());
    const int after = static_cast<int>(visible.size());
    if (after > before) {
        // The inserted range is from the old count to the new count minus one: going from 2 to 5
        // rows inserts rows 2 to 4.
        beginInsertRows({}, before, after - 1);
        visible_ = std::move(visible);
        endInsertRows();
    }
    // Existing rows may have been enriched, the sign-in may have changed, and
    // the former last row loses its rounded corners.
    if (before > 0) emit dataChanged(index(0, 0), index(before - 1, kColumns - 1));
    signedInShown_ = signedIn;
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    // A stale index beyond the visible rows answers nothing.
    if (!index.isValid() || index.row() >= static_cast<int>(visible_.size())) return {};
    const rows::Row& row = *visible_[static_cast<std::size_t>(index.row())];
    // The stored state is used rather than a fresh signedIn_() call, so cells drawn between
    // refreshes agree with one another.
    const bool signedIn = signedInShown_;
    const bool asText = role == Qt::DisplayRole || role == Qt::AccessibleTextRole;
    switch (index.column()) {
    case colDevice:
        if (asText) return networkText(rows::rowHeadline(row));
        if (role == SubtitleRole || role == Qt::AccessibleDescriptionRole) {
            return networkText(rows::identitySubtitle(row));
        }
        if (role == DeviceKindRole) return static_cast<int>(rows::iconKind(row));
        break;
    case colIP:
    case colMAC:
        // IP and MAC share one branch and one monospaced font.
        if (asText) return networkText(index.column() == colIP ? row.IP : row.MAC);
        if (role == Qt::FontRole) return theme::font(theme::FontResource::IBMPlexMonoRegular, 13);
        break;
    case colVendor:
        if (asText) return networkText(rows::vendorCell(row, signedIn));
        if (role == Qt::ToolTipRole && row.AnsweredLocally) return localAnswerToolTip();
        break;
    case colSignals: {
        const rows::Badge badge = rows::rowSignalBadge(row, signedIn);
        const rows::Badge presence = rows::presenceBadge(row);
        // The signals cell carries two badges: the presence badge as the lead and the signal
        // badge. A badge that is not shown gives an empty string, and tones travel as ints.
        if (role == Qt::DisplayRole) return badge.shown ? utf8Text(badge.text) : QString();
        if (role == BadgeToneRole) return static_cast<int>(badge.tone);
        if (role == LeadBadgeRole) return presence.shown ? utf8Text(presence.text) : QString();
        if (role == LeadBadgeToneRole) return static_cast<int>(presence.tone);
        if (role == Qt::ToolTipRole && row.Presence == rows::PresenceMark::NewPrivate) {
            return QStringLiteral("A randomized MAC not seen before: most likely a known device's new private address");
        }
        if (role == Qt::ToolTipRole && row.Presence == rows::PresenceMark::New) {
            return QStringLiteral("No earlier scan of this network saw this MAC");
        }
        if (role == Qt::AccessibleTextRole) {
            QStringList said;
            // Presence comes first and hidden badges are skipped, giving "<presence>, <signal>"
            // with both shown and an empty string with neither.
            for (const rows::Badge* b : {&presence, &badge}) {
                if (b->shown) said << utf8Text(b->text);
            }
            return said.join(QStringLiteral(", "));
        }
        break;
    }
    case colArrow:
        if (role == Qt::AccessibleTextRole) return QStringLiteral("Details");
        if (role == Qt::ToolTipRole) return QStringLiteral("View identification evidence");
        break;
    default: break;
    }
    return {};
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    // This test comes before the title lookup because the arrow column's display title is empty
    // and it still needs a spoken name.
    if (role == Qt::AccessibleTextRole && section == colArrow) return QStringLiteral("Details");
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return QLatin1String(kTitles[static_cast<std::size_t>(section)]);
    }
    return {};
}

}  // namespace qv::ui
