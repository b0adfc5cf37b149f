#pragma once

#include <QHeaderView>

namespace qv::ui {

// The horizontal header of a results table: "headerBackground" sections whose
// outer top corners follow the card's radius.
class CardHeaderView final : public QHeaderView {
public:
    explicit CardHeaderView(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

}  // namespace qv::ui
