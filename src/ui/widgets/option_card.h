#pragma once

#include "ui/widgets/accessibility.h"
#include "ui/widgets/focusable_button.h"

namespace qv::ui {

class ThemedText;

struct OptionCardData {
    QString label;
    QString description;
};

// One selectable card: a radio dot beside a bold label over a description;
// the selected card sits on "selection" with a "primary" outline.
class OptionCard final : public FocusableButton, public SelectableCard {
public:
    OptionCard(const OptionCardData& data, bool selected, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const override { return selected_; }
    const QString& label() const;
    const QString& description() const;
    QString cardName() const override { return label(); }
    QString cardDescription() const override { return description(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemedText* label_;
    ThemedText* description_;
    bool selected_;
};

}  // namespace qv::ui
