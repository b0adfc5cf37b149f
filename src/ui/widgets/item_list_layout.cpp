/*
 * Owns its items: the destructor takes and deletes each one, and takeAt returns null for any index
 * outside the list.
 */
#include "ui/widgets/item_list_layout.h"

namespace qv::ui {

ItemListLayout::~ItemListLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ItemListLayout::addLayout(QLayout* layout) {
    addChildLayout(layout);
    addItem(layout);
}

QLayoutItem* ItemListLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

}  // namespace qv::ui
