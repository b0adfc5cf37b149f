/*
 * Builds a row of push buttons over a rounded themed track and keeps one index marked as selected.
 * Both setSelected and a click go through applyImportance, which restyles every button through its
 * "importance" property and tells assistive technology which buttons changed their checked state.
 * Only a click calls onChange, and only when the clicked index differs from the selected one.
 */
#include "ui/widgets/segmented_control.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>

#include "theme/brand.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/inset_layout.h"
#include "ui/widgets/themed_surface.h"

namespace qv::ui {

SegmentedControl::SegmentedControl(const QStringList& labels, int selected, std::function<void(int)> onChange,
                                   QWidget* parent)
    : QWidget(parent), selected_(selected), onChange_(std::move(onChange)) {
    installAccessibility();
    auto* track = new ThemedSurface("menuBackground", this);
    track->setStroke("inputBorder", 1);
    track->setCornerRadius(theme::size("inputRadius") + 1);
    // The buttons are the control's own children, so that assistive
    // technology finds them right under it.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(theme::size("padding")));
    // Each lambda captures its own index, so a click on the third button calls tapped(2).
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], this);
        button->setCursor(Qt::ArrowCursor);
        connect(button, &QPushButton::clicked, this, [this, i] { tapped(i); });
        row->addWidget(button);
        buttons_.push_back(button);
    }
    auto* layout = new InsetLayout(3, 3, this);
    layout->addWidget(track);
    layout->addLayout(row);
    // Runs once at construction so the initial selection gets its raised look before the first
    // paint; an initial index out of range leaves every button low.
    applyImportance();
}

void SegmentedControl::setSelected(int index) {
    if (index < 0 || index >= static_cast<int>(buttons_.size()) || index == selected_) return;
    selected_ = index;
    applyImportance();
}

void SegmentedControl::tapped(int index) {
    if (index == selected_) return;
    selected_ = index;
    applyImportance();
    if (onChange_) onChange_(index);
}

void SegmentedControl::applyImportance() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        QPushButton* button = buttons_[i];
        const bool selected = static_cast<int>(i) == selected_;
        // Read before the new value is set, so a button counts as changed only when it moves
        // between medium and low; at construction no button has the property yet, so only the
        // selected one reports a change.
        const bool was = button->property("importance").toString() == QLatin1String("medium");
        button->setProperty("importance", selected ? "medium" : "low");
        // Dynamic properties take effect in a style sheet only on a re-polish.
        button->style()->unpolish(button);
        button->style()->polish(button);
        if (selected != was) {
            QAccessible::State changed;
            changed.checked = true;
            notifyAccessibleState(button, changed);
        }
    }
}

}  // namespace qv::ui
