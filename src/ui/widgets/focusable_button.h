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
    void paintFocusRing(QPainter& painter, qreal cornerRadius) const;
};

}  // namespace qv::ui
