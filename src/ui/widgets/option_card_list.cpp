/*
 * Creates one card per option in a vertical column and routes each card's click to select by its
 * index. select moves the selected flag to that card alone, then calls onChange.
 */
#include "ui/widgets/option_card_list.h"

#include <QVBoxLayout>

#include "theme/brand.h"
#include "ui/widgets/accessibility.h"

namespace qv::ui {

OptionCardList::OptionCardList(const std::vector<OptionCardData>& options, int selected,
                               std::function<void(int)> onChange, QWidget* parent)
    : QWidget(parent), selected_(selected), onChange_(std::move(onChange)) {
    installAccessibility();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(theme::size("padding")));
    for (std::size_t i = 0; i < options.size(); ++i) {
        const int index = static_cast<int>(i);
        auto* card = new OptionCard(options[i], index == selected, this);
        // Captures the index by value, so each card reports its own position.
        connect(card, &QAbstractButton::clicked, this, [this, index] { select(index); });
        layout->addWidget(card);
        cards_.push_back(card);
    }
}

void OptionCardList::select(int index) {
    // Clicking the card that is already selected changes nothing and does not call onChange.
    if (index == selected_) return;
    selected_ = index;
    for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->setSelected(static_cast<int>(i) == index);
    if (onChange_) onChange_(index);
}

}  // namespace qv::ui
