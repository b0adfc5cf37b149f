#pragma once

#include "ui/widgets/item_list_layout.h"

namespace qv::ui {

// Stacks its items over the full area and insets the last one (the content)
// by padX and padY; the earlier ones are its backgrounds.
class InsetLayout final : public ItemListLayout {
public:
    InsetLayout(qreal padX, qreal padY, QWidget* parent = nullptr);

    void setGeometry(const QRect& rect) override;
    QSize minimumSize() const override;

private:
    int padX_;
    int padY_;
};

}  // namespace qv::ui
