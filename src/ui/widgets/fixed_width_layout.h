#pragma once

#include "ui/widgets/item_list_layout.h"

namespace qv::ui {

// Stacks its items at one fixed width and the full height, e.g. the sidebar.
class FixedWidthLayout final : public ItemListLayout {
public:
    explicit FixedWidthLayout(int width, QWidget* parent = nullptr);

    void setGeometry(const QRect& rect) override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;

private:
    int width_;
};

}  // namespace qv::ui
