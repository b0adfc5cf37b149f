#pragma once

#include <functional>

#include "ui/widgets/accessibility.h"
#include "ui/widgets/focusable_button.h"

namespace qv::ui {

class ThemedText;

// One saved scan in the snapshot list: its time, subnet and caption on a
// card that sits on "selection" with a "primary" outline while selected.
// Clicking, Space or Enter runs the click; Up and Down ask for the
// neighbouring card through `onStep`, and only the selected card is a Tab
// stop. Read on the accessibility bus as a radio button named by the time,
// described by subnet and caption.
class HistorySnapshotItem final : public FocusableButton, public SelectableCard {
public:
    HistorySnapshotItem(const QString& label, const QString& subnet, const QString& caption, bool selected,
                        QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const override { return selected_; }
    // Called with -1 (Up) or +1 (Down).
    void setOnStep(std::function<void(int)> onStep) { onStep_ = std::move(onStep); }

    const QString& label() const;
    const QString& subnet() const;
    const QString& caption() const;
    QString cardName() const override;
    QString cardDescription() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateFocusPolicy();

    ThemedText* label_;
    ThemedText* subnet_;
    ThemedText* caption_;
    bool selected_;
    std::function<void(int)> onStep_;
};

}  // namespace qv::ui
