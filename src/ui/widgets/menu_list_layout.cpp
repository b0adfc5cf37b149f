/*
 * Stacks items top to bottom from padY below the top, each at its minimum height and the full
 * width. The minimum size adds those heights to twice padY and takes the widest item, but never
 * less than minWidth.
 */
#include "ui/widgets/menu_list_layout.h"

#include <QWidget>

namespace qv::ui {

MenuListLayout::MenuListLayout(int padY, int minWidth, QWidget* parent)
    : ItemListLayout(parent), padY_(padY), minWidth_(minWidth) {
    setContentsMargins(0, 0, 0, 0);
}

void MenuListLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    int y = rect.y() + padY_;
    for (QLayoutItem* item : items()) {
        // Items are never stretched, so any spare height stays below the last one.
        const int height = item->minimumSize().height();
        item->setGeometry(QRect(rect.x(), y, rect.width(), height));
        y += height;
    }
}

QSize MenuListLayout::minimumSize() const {
    int width = minWidth_;
    int height = 2 * padY_;
    for (QLayoutItem* item : items()) {
        const QSize size = item->minimumSize();
        width = std::max(width, size.width());
        height += size.height();
    }
    return {width, height};
}

}  // namespace qv::ui
