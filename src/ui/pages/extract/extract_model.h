#pragma once

#include <QAbstractTableModel>

#include <array>
#include <cstddef>
#include <vector>

#include "apiclient/result.h"
#include "ui/pages/overview/table_column.h"

namespace qv::ui {

// The extract page's result list and its table: the visible results (search
// and filter applied), five columns of the texts the export writes. Answers
// every painted text, so screen readers read each cell.
class ExtractModel final : public QAbstractTableModel {
public:
    enum Column : int { colMAC = 0, colVendor, colCountry, colDevice, colStatus, kColumns };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the result list and what of it is visible, in one reset.
    void setResults(std::vector<apiclient::Result> results, std::vector<std::size_t> visible);
    // Takes the indexes into the result list that are visible now.
    void setVisible(std::vector<std::size_t> visible);
    const std::vector<apiclient::Result>& results() const { return results_; }
    // The result shown at `row`; nullptr beyond the visible list.
    const apiclient::Result* resultAt(int row) const;
    // The visible results in order, for export.
    std::vector<apiclient::Result> visibleResults() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The columns' shares of the table width as widths of a 700-unit table.
    static const std::array<TableColumn, kColumns>& tableColumns();

private:
    std::vector<apiclient::Result> results_;
    std::vector<std::size_t> visible_;
};

}  // namespace qv::ui
