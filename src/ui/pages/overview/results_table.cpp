/*
 * A table view that sets its own column widths: each column gets its minimum plus a weighted share
 * of the viewport width beyond the sum of the minimums. The static columnWidths does the
 * arithmetic. layoutColumns applies it after setModel and after every resize, and skips the work
 * when the target width is unchanged. Both headers use fixed section sizes, so Qt never resizes
 * the columns or rows itself.
 */
#include "ui/pages/overview/results_table.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>

#include <numeric>

#include "ui/delegates/card_header_view.h"

namespace qv::ui {

namespace {

int minimumTotal(std::span<const TableColumn> columns) {
    return std::accumulate(columns.begin(), columns.end(), 0,
                           [](int sum, const TableColumn& column) { return sum + column.minimum; });
}

}  // namespace

ResultsTableView::ResultsTableView(std::span<const TableColumn> columns, QWidget* parent)
    : QTableView(parent), columns_(columns.begin(), columns.end()) {
    setHorizontalHeader(new CardHeaderView(this));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table, rather than walking every cell; arrows move within it.
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    // Rows are as tall as the identity cell: fixed, so 10,000 rows cost no
    // per-row measuring.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is 52 pixels tall.
    verticalHeader()->setDefaultSectionSize(52);
    setAccessibleName(QStringLiteral("Devices"));
}

std::vector<int> ResultsTableView::columnWidths(std::span<const TableColumn> columns, int width) {
    // The extra width is never negative: a viewport narrower than the minimums gives each column
    // its minimum, and the table scrolls sideways.
    const int extra = std::max(0, width - minimumTotal(columns));
    const int weights = std::accumulate(columns.begin(), columns.end(), 0,
                                        [](int sum, const TableColumn& column) { return sum + column.weight; });
    std::vector<int> widths;
    int given = 0;
    std::size_t firstWeighted = columns.size();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The product is taken in long long so a wide viewport cannot overflow int, and the
        // division truncates. With the overview's columns and a width of 1000, extra is 198,
        // device gets 198 * 3 / 5 = 118 and vendor 198 * 2 / 5 = 79.
        const int share = weights > 0 ? static_cast<int>(static_cast<long long>(extra) * columns[i].weight / weights) : 0;
        if (columns[i].weight > 0 && firstWeighted == columns.size()) firstWeighted = i;
        widths.push_back(columns[i].minimum + share);
        given += share;
    }
    // The rounding rest goes to the first growing column, so the row fills exactly.
    if (firstWeighted < columns.size()) widths[firstWeighted] += extra - given;
    return widths;
}

void ResultsTableView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    // Forgetting the last target makes a new model get its widths even when the width has not
    // changed.
    lastTarget_ = -1;
    layoutColumns();
}

void ResultsTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    layoutColumns();
}

void ResultsTableView::layoutColumns() {
    const int width = viewport()->width();
    // Every width below the minimum total maps to the same target, so shrinking further below it
    // lays nothing out again. Without a model nothing is recorded, so the next call tries again.
    const int target = std::max(width, minimumTotal(columns_));
    if (target == lastTarget_ || !model()) return;
    lastTarget_ = target;
    // The raw width is passed rather than the target; both give the same widths, because the extra
    // width clamps at zero.
    const std::vector<int> widths = columnWidths(columns_, width);
    for (std::size_t i = 0; i < widths.size(); ++i) setColumnWidth(static_cast<int>(i), widths[i]);
}

}  // namespace qv::ui
