#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "ui/widgets/option_card.h"

namespace qv::ui {

// A vertical list of option cards of which exactly one is selected.
class OptionCardList final : public QWidget {
public:
    OptionCardList(const std::vector<OptionCardData>& options, int selected, std::function<void(int)> onChange,
                   QWidget* parent = nullptr);

    int selected() const { return selected_; }
    // Selects `index` and calls onChange, unless it is already selected.
    void select(int index);
    OptionCard* card(int index) const { return cards_.at(static_cast<std::size_t>(index)); }

private:
    int selected_;
    std::function<void(int)> onChange_;
    std::vector<OptionCard*> cards_;
};

}  // namespace qv::ui
