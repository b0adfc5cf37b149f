/*
 * Builds rounded-rectangle paths with a separate radius per corner, and picks table-cell radii so
 * only a table's outer corners are rounded.
 */
#include "ui/widgets/corner_radii.h"

#include "theme/brand.h"

namespace qv::ui {

QPainterPath roundedRect(const QRectF& r, const CornerRadii& radii) {
    QPainterPath path;
    path.moveTo(r.left() + radii.topLeft, r.top());
    path.lineTo(r.right() - radii.topRight, r.top());
    // Each arcTo uses the square of side 2×radius in its corner and sweeps 90 degrees clockwise
    // from the given start angle, where 90 is the top and 0 is the right.
    path.arcTo(r.right() - 2 * radii.topRight, r.top(), 2 * radii.topRight, 2 * radii.topRight, 90, -90);
    path.lineTo(r.right(), r.bottom() - radii.bottomRight);
    path.arcTo(r.right() - 2 * radii.bottomRight, r.bottom() - 2 * radii.bottomRight, 2 * radii.bottomRight,
               2 * radii.bottomRight, 0, -90);
    path.lineTo(r.left() + radii.bottomLeft, r.bottom());
    path.arcTo(r.left(), r.bottom() - 2 * radii.bottomLeft, 2 * radii.bottomLeft, 2 * radii.bottomLeft, 270, -90);
    path.lineTo(r.left(), r.top() + radii.topLeft);
    path.arcTo(r.left(), r.top(), 2 * radii.topLeft, 2 * radii.topLeft, 180, -90);
    path.closeSubpath();
    return path;
}

CornerRadii tableCornerRadii(int column, int lastColumn, bool isHeader, bool isLastRow) {
    const qreal r = theme::size("cardRadius");
    CornerRadii radii;
    // A header cell ignores isLastRow. In a one-column table, column 0 is also lastColumn, so the
    // header gets both top corners and the last row gets both bottom corners.
    if (isHeader) {
        radii.topLeft = column == 0 ? r : 0;
        radii.topRight = column == lastColumn ? r : 0;
    } else if (isLastRow) {
        radii.bottomLeft = column == 0 ? r : 0;
        radii.bottomRight = column == lastColumn ? r : 0;
    }
    return radii;
}

}  // namespace qv::ui
