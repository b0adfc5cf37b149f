#pragma once

#include "ui/delegates/card_cell_delegate.h"

namespace qv::ui {

// The results table's last column: a forward arrow that opens the row's
// details, brighter under the pointer.
class ArrowDelegate final : public CardCellDelegate {
public:
    using CardCellDelegate::CardCellDelegate;

protected:
    void paintContent(QPainter* painter, const QRect& rect, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const override;
};

}  // namespace qv::ui
