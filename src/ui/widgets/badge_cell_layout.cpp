/*
 * Places each item at its own minimum size against the left edge, centred vertically; the layout's
 * minimum is the largest width and largest height among its items.
 */
#include "ui/widgets/badge_cell_layout.h"

namespace qv::ui {

void BadgeCellLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    for (QLayoutItem* item : items()) {
        const QSize size = item->minimumSize();
        // With a 40-pixel row and a 22-pixel item, the item sits 9 pixels down.
        item->setGeometry(QRect(QPoint(rect.x(), rect.y() + (rect.height() - size.height()) / 2), size));
    }
}

QSize BadgeCellLayout::minimumSize() const {
    QSize largest(0, 0);
    for (QLayoutItem* item : items()) largest = largest.expandedTo(item->minimumSize());
    return largest;
}

}  // namespace qv::ui
