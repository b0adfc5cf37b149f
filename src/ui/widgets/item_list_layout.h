#pragma once

#include <QLayout>
#include <QList>

namespace qv::ui {

// The item bookkeeping that the stacking layouts below share; subclasses
// decide only geometry.
class ItemListLayout : public QLayout {
public:
    using QLayout::QLayout;
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override { items_.append(item); }
    // Adds a nested layout, whose widgets stay children of this layout's widget.
    void addLayout(QLayout* layout);
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override { return minimumSize(); }

protected:
    const QList<QLayoutItem*>& items() const { return items_; }

private:
    QList<QLayoutItem*> items_;
};

}  // namespace qv::ui
