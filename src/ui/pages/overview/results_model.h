#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <vector>

#include "rows/row.h"
#include "ui/pages/overview/table_column.h"

namespace qv::ui {

// The overview's results table: the visible rows (search and filter applied)
// of the controller's rows, one column per field. Answers the texts that the
// delegates paint, so screen readers read every cell. The visible rows are
// computed once per refresh, not per cell.
class ResultsModel final : public QAbstractTableModel {
public:
    enum Column : int { colDevice = 0, colIP, colMAC, colVendor, colSignals, colArrow, kColumns };

    // `rows` outlives the model; `signedIn` tells whether an API key is stored.
    ResultsModel(const rows::RowList& rows, std::function<bool()> signedIn, QObject* parent = nullptr);

    // Takes the new visible rows. Rows added at the end (a scan in progress)
    // are inserted, so selection and scrolling stay; any other change resets.
    void setVisibleRows(std::vector<rows::Row*> visible);
    const std::vector<rows::Row*>& visibleRows() const { return visible_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static const std::array<TableColumn, kColumns>& tableColumns();

private:
    const rows::RowList& rows_;
    std::function<bool()> signedIn_;
    std::vector<rows::Row*> visible_;
    // The signed-in state the cells were last drawn with.
    bool signedInShown_ = false;
};

}  // namespace qv::ui
