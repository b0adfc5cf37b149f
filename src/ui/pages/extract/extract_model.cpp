/*
 * Serves the extract page's table from two lists: the full result list and a vector of indexes
 * into it that says which results show and in what order. Every row number goes through that index
 * vector, so cells, tooltips and visibleResults all follow the current search and filter. Cell
 * texts come from the exports namespace's per-column text functions, passed through networkText
 * for display and shortened into a plain tooltip. Both setResults and setVisible reset the whole
 * model, so attached views drop every row and selection they held.
 */
#include "ui/pages/extract/extract_model.h"

#include <QFont>

#include "export/extract_filter.h"
#include "export/extract_text.h"
#include "theme/fonts.h"
#include "ui/delegates/table_roles.h"
#include "ui/widgets/plain_tool_tip.h"
#include "ui/widgets/utf8_text.h"
#include "ui/widgets/network_text.h"

namespace qv::ui {
namespace {

// Header captions indexed by Column, so their order must match the enum.
constexpr std::array<const char*, ExtractModel::kColumns> kTitles = {"MAC address", "Vendor", "Country", "Device",
                                                                      "Status"};
// Shares of 0.23, 0.27, 0.12, 0.24 and 0.14 of at least 700 units.
constexpr std::array<TableColumn, ExtractModel::kColumns> kTableColumns = {
    {{161, 161}, {189, 189}, {84, 84}, {168, 168}, {98, 98}}};

// Maps a column to the text of one result; an unknown column gives an empty string, which data
// shows as an empty cell.
std::string columnText(const apiclient::Result& r, int column) {
    switch (column) {
    case ExtractModel::colMAC: return exports::extractMAC(r);
    case ExtractModel::colVendor: return exports::extractVendor(r);
    case ExtractModel::colCountry: return exports::extractCountry(r);
    case ExtractModel::colDevice: return exports::extractDevice(r);
    case ExtractModel::colStatus: return exports::extractStatus(r);
    default: return {};
    }
}

}  // namespace


const std::array<TableColumn, ExtractModel::kColumns>& ExtractModel::tableColumns() { return kTableColumns; }

// Each index in `visible` must be a valid position in `results`, because resultAt and
// visibleResults index results_ with them unchecked.
void ExtractModel::setResults(std::vector<apiclient::Result> results, std::vector<std::size_t> visible) {
    beginResetModel();
    results_ = std::move(results);
    visible_ = std::move(visible);
    endResetModel();
}

// The indexes refer to the results_ held now, so a list computed before a later setResults call
// must not be passed afterwards.
void ExtractModel::setVisible(std::vector<std::size_t> visible) {
    beginResetModel();
    visible_ = std::move(visible);
    endResetModel();
}

const apiclient::Result* ExtractModel::resultAt(int row) const {
    // With three visible rows, row 3 or row -1 gives nullptr; row 2 gives the result at
    // visible_[2].
    if (row < 0 || static_cast<std::size_t>(row) >= visible_.size()) return nullptr;
    return &results_[visible_[static_cast<std::size_t>(row)]];
}

std::vector<apiclient::Result> ExtractModel::visibleResults() const {
    std::vector<apiclient::Result> out;
    out.reserve(visible_.size());
    // Copies in visible order, so an export matches the table's rows.
    for (std::size_t i : visible_) out.push_back(results_[i]);
    return out;
}

int ExtractModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invalid root parent has rows.
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int ExtractModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant ExtractModel::data(const QModelIndex& index, int role) const {
    const apiclient::Result* r = index.isValid() ? resultAt(index.row()) : nullptr;
    if (!r) return {};
    // Display and accessible text are the same string, so a screen reader reads what is painted.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return networkText(columnText(*r, index.column()));
    if (role == Qt::ToolTipRole) {
        // The same column text, bounded by kPopupChars, so a long value can be read in full or
        // nearly so when the cell cuts it.
        return plainToolTip(networkParagraph(utf8Text(columnText(*r, index.column())), kPopupChars));
    }
    // Only the MAC column uses the monospaced face; other columns keep the delegate's font.
    if (role == Qt::FontRole && index.column() == colMAC) {
        return theme::font(theme::FontResource::IBMPlexMonoRegular, 13);
    }
    // The Status column's badge tone, as an int, for the badge delegate the page installs on that
    // column.
    if (role == BadgeToneRole && index.column() == colStatus) {
        return static_cast<int>(exports::extractStatusBadge(*r).tone);
    }
    return {};
}

QVariant ExtractModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections outside the five columns give nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return QLatin1String(kTitles[static_cast<std::size_t>(section)]);
    }
    return {};
}

}  // namespace qv::ui
