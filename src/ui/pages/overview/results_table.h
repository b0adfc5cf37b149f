#pragma once

#include <QTableView>

#include <span>
#include <vector>

#include "ui/pages/overview/table_column.h"

namespace qv::ui {

// The results table: card cells drawn by the delegates, a card header, no
// grid, whole-row selection, one Tab stop. Each column gets its minimum and
// the rest of the width is shared by weight; only a table narrower than the
// minimums together scrolls.
class ResultsTableView final : public QTableView {
public:
    // `columns` holds one entry per column of the model set later.
    explicit ResultsTableView(std::span<const TableColumn> columns, QWidget* parent = nullptr);

    // The widths of the columns for a container `width` wide.
    static std::vector<int> columnWidths(std::span<const TableColumn> columns, int width);

    void setModel(QAbstractItemModel* model) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutColumns();

    std::vector<TableColumn> columns_;
    int lastTarget_ = -1;
};

}  // namespace qv::ui
