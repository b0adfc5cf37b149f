#pragma once

#include <QAbstractButton>

namespace qv::ui {

// A custom-drawn button that works from the keyboard like a stock one: Tab
// reaches it, Space or Enter presses it, and a ring shows where focus is.
class FocusableButton : public QAbstractButton {
public:
    explicit FocusableButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // Draws the focus ring over the button's outline when focus came from the
    // keyboard; a pointer user, or the entry focused at start, sees none.
    // An inner ring is drawn apart inside the outline instead, for buttons
    // whose outline already shows a state (selected) in the ring's colour.
    enum class Ring { outer, inner };
    void paintFocusRing(QPainter& painter, qreal cornerRadius, Ring ring = Ring::outer) const;
};

}  // namespace qv::ui
