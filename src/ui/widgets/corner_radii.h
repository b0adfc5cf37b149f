#pragma once

#include <QPainterPath>
#include <QRectF>

namespace qv::ui {

struct CornerRadii {
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomLeft = 0;
    qreal bottomRight = 0;

    static CornerRadii all(qreal r) { return {r, r, r, r}; }
    bool operator==(const CornerRadii&) const = default;
};

// `rect` with each corner rounded by its own radius.
QPainterPath roundedRect(const QRectF& rect, const CornerRadii& radii);

// The radii of a results-table cell with the card radius: only the four outer
// corners of the table are rounded.
CornerRadii tableCornerRadii(int column, int lastColumn, bool isHeader, bool isLastRow);

}  // namespace qv::ui
