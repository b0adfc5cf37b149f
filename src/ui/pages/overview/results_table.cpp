#include "ui/pages/overview/results_table.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>

#include <numeric>

#include "ui/delegates/card_header_view.h"

namespace qv::ui {

ResultsTableView::ResultsTableView(std::span<const int> minimumWidths, QWidget* parent)
    : QTableView(parent), minimumWidths_(minimumWidths.begin(), minimumWidths.end()) {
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
    verticalHeader()->setDefaultSectionSize(52);
    setAccessibleName(QStringLiteral("Devices"));
}

std::vector<int> ResultsTableView::columnWidths(std::span<const int> minimumWidths, int width) {
    const int total = std::accumulate(minimumWidths.begin(), minimumWidths.end(), 0);
    const int target = std::max(width, total);
    std::vector<int> widths;
    int used = 0;
    for (std::size_t i = 0; i < minimumWidths.size(); ++i) {
        // The last column takes the rounding rest, so the row fills exactly.
        const int w = i + 1 == minimumWidths.size()
                          ? target - used
                          : static_cast<int>(static_cast<long long>(minimumWidths[i]) * target / total);
        widths.push_back(w);
        used += w;
    }
    return widths;
}

void ResultsTableView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    lastTarget_ = -1;
    layoutColumns();
}

void ResultsTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    layoutColumns();
}

void ResultsTableView::layoutColumns() {
    const int width = viewport()->width();
    const int total = std::accumulate(minimumWidths_.begin(), minimumWidths_.end(), 0);
    const int target = std::max(width, total);
    if (target == lastTarget_ || !model()) return;
    lastTarget_ = target;
    const std::vector<int> widths = columnWidths(minimumWidths_, width);
    for (std::size_t i = 0; i < widths.size(); ++i) setColumnWidth(static_cast<int>(i), widths[i]);
}

}  // namespace qv::ui
