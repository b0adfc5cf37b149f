#pragma once

#include <QTableView>

#include <span>
#include <vector>

namespace qv::ui {

// The results table: card cells drawn by the delegates, a card header, no
// grid, whole-row selection, one Tab stop. Its columns share the width in
// proportion to their minimum widths, and never shrink below them: a narrow
// table scrolls.
class ResultsTableView final : public QTableView {
public:
    // `minimumWidths` holds one entry per column of the model set later.
    explicit ResultsTableView(std::span<const int> minimumWidths, QWidget* parent = nullptr);

    // The widths of the columns for a container `width` wide.
    static std::vector<int> columnWidths(std::span<const int> minimumWidths, int width);

    void setModel(QAbstractItemModel* model) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutColumns();

    std::vector<int> minimumWidths_;
    int lastTarget_ = -1;
};

}  // namespace qv::ui
