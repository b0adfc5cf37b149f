#pragma once

#include <QWidget>

namespace qv::ui {

// The rounded card that frames every results table. Inside it the theme
// padding is 2 instead of 8 (kTableGap), so cells sit close together.
class TableCardFrame final : public QWidget {
public:
    explicit TableCardFrame(QWidget* content, QWidget* parent = nullptr);

    static constexpr int kTableGap = 2;
};

}  // namespace qv::ui
