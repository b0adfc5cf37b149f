#pragma once

#include <QStyledItemDelegate>

namespace qv::ui {

// Draws a results-table cell: its background (selection or input colour) with
// only the table's outer bottom corners rounded, then the cell's content.
// Subclasses draw other content by overriding paintContent.
class CardCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // `rect` is the cell inset by the table gap and the inner padding.
    virtual void paintContent(QPainter* painter, const QRect& rect, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const;
};

}  // namespace qv::ui
