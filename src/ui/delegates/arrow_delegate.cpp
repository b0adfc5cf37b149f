/*
 * Paints the arrow column's content: an 18-pixel arrow icon centred in the cell, primary under the
 * pointer and placeholder otherwise, taken through the shared icon pixmap cache.
 */
#include "ui/delegates/arrow_delegate.h"

#include <QPainter>
#include <QWidget>

#include "theme/brand.h"
#include "theme/icons.h"

namespace qv::ui {

void ArrowDelegate::paintContent(QPainter* painter, const QRect& rect, const QStyleOptionViewItem& option,
                                 const QModelIndex&) const {
    const int size = 18;
    // Centres the square on the rect's centre, then shifts it one pixel right and down.
    const QRect target(rect.center().x() - size / 2 + 1, rect.center().y() - size / 2 + 1, size, size);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const qreal dpr = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    painter->drawPixmap(target, theme::iconPixmap(QStringLiteral("arrowForward"),
                                                  theme::color(hovered ? "primary" : "placeholder"), target.size(), dpr));
}

}  // namespace qv::ui
