/*
 * Paints every results-table cell as a piece of one card. paint lays down a background in the
 * selection or input colour with corners from tableCornerRadii. It adds a hover wash and a
 * separator under every row but the last, then hands an inset rect to paintContent, which
 * subclasses override. sizeHint adds the same inset, so the measured size leaves the room that
 * paint takes away.
 */
#include "ui/delegates/card_cell_delegate.h"

#include <QPainter>

#include "theme/brand.h"
#include "ui/widgets/corner_radii.h"
#include "ui/widgets/table_card_frame.h"
#include "ui/widgets/themed_surface.h"

namespace qv::ui {

void CardCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QAbstractItemModel* model = index.model();
    // The last row decides both the rounded bottom corners and the missing separator line.
    const bool lastRow = index.row() == model->rowCount(index.parent()) - 1;
    const CornerRadii radii =
        tableCornerRadii(index.column(), model->columnCount(index.parent()) - 1, false, lastRow);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    ThemedSurface::paint(*painter, option.rect, selected ? "selection" : "inputBackground", {}, 0, radii);
    // The hover wash is painted over the base only when the cell is not selected, so a selected
    // row keeps its selection colour under the pointer.
    if (hovered && !selected) ThemedSurface::paint(*painter, option.rect, "hover", {}, 0, radii);
    if (!lastRow) {
        painter->save();
        painter->setPen(theme::color("separator"));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
    // The inset is innerPadding plus the table gap; for example a padding of 8 and a gap of 4
    // leave 12 pixels on each side.
    const int inset = static_cast<int>(theme::size("innerPadding")) + TableCardFrame::kTableGap;
    paintContent(painter, option.rect.adjusted(inset, 0, -inset, 0), option, index);
}

QSize CardCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int inset = static_cast<int>(theme::size("innerPadding")) + TableCardFrame::kTableGap;
    // Both width and height grow by twice the inset, although paint insets only horizontally, so
    // the extra height becomes space above and below vertically centred content.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(2 * inset, 2 * inset);
}

void CardCellDelegate::paintContent(QPainter* painter, const QRect& rect, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    painter->save();
    // A column may ask for its own font (the monospace addresses).
    const QVariant font = index.data(Qt::FontRole);
    // A FontRole answer overrides the view's font for this cell only.
    painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
    painter->setPen(theme::color("foreground"));
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
    painter->restore();
}

}  // namespace qv::ui
