#pragma once

#include "ui/widgets/item_list_layout.h"

namespace qv::ui {

// The items of a pop-up menu stacked without gaps, each at its own minimum
// height and the menu's full width, with `padY` above the first and below
// the last; never narrower than `minWidth`.
class MenuListLayout final : public ItemListLayout {
public:
    MenuListLayout(int padY, int minWidth, QWidget* parent = nullptr);

    void setGeometry(const QRect& rect) override;
    QSize minimumSize() const override;

private:
    int padY_;
    int minWidth_;
};

}  // namespace qv::ui
