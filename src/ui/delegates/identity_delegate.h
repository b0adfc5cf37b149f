#pragma once

#include "ui/delegates/card_cell_delegate.h"

namespace qv::ui {

// A results-table cell drawn like an IdentityCell: the glyph tile of
// DeviceKindRole, the DisplayRole name in bold over SubtitleRole.
class IdentityDelegate final : public CardCellDelegate {
public:
    using CardCellDelegate::CardCellDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void paintContent(QPainter* painter, const QRect& rect, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const override;
};

}  // namespace qv::ui
