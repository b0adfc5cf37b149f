/*
 * Gives every item the same box, the fixed width from the rectangle's left edge and its full
 * height, so items overlap; the minimum height is the tallest item's.
 */
#include "ui/widgets/fixed_width_layout.h"

namespace qv::ui {

FixedWidthLayout::FixedWidthLayout(int width, QWidget* parent) : ItemListLayout(parent), width_(width) {
    setContentsMargins(0, 0, 0, 0);
}

void FixedWidthLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // A rectangle wider than width_ leaves the rest to its right empty.
    for (QLayoutItem* item : items()) item->setGeometry(QRect(rect.topLeft(), QSize(width_, rect.height())));
}

QSize FixedWidthLayout::minimumSize() const {
    int height = 0;
    for (QLayoutItem* item : items()) height = std::max(height, item->minimumSize().height());
    return {width_, height};
}

QSize FixedWidthLayout::maximumSize() const { return {width_, QLAYOUTSIZE_MAX}; }

}  // namespace qv::ui
