#pragma once

#include "ui/delegates/card_cell_delegate.h"

namespace qv::ui {

// A results-table cell that shows its text as a badge pill, left-aligned and
// vertically centred, toned by BadgeToneRole; LeadBadgeRole adds a pill
// before it.
class BadgeDelegate final : public CardCellDelegate {
public:
    using CardCellDelegate::CardCellDelegate;

protected:
    void paintContent(QPainter* painter, const QRect& rect, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const override;
};

}  // namespace qv::ui
