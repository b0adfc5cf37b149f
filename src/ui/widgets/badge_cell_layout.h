#pragma once

#include "ui/widgets/item_list_layout.h"

namespace qv::ui {

// Gives each item its own minimum size at the left edge, centred vertically,
// so a badge keeps its pill shape in a tall table cell.
class BadgeCellLayout final : public ItemListLayout {
public:
    using ItemListLayout::ItemListLayout;

    void setGeometry(const QRect& rect) override;
    QSize minimumSize() const override;
};

}  // namespace qv::ui
