#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;

namespace qv::ui {

// A row of mutually exclusive buttons on a rounded track; the selected one is
// raised (medium importance), the others flat (low importance). The buttons
// are not checkable, which would change their look; assistive technology
// reads them as radio buttons, the selected one checked.
class SegmentedControl final : public QWidget {
public:
    SegmentedControl(const QStringList& labels, int selected, std::function<void(int)> onChange,
                     QWidget* parent = nullptr);

    // Selects `index` without calling onChange; an index out of range or the
    // selected one changes nothing.
    void setSelected(int index);
    int selected() const { return selected_; }
    int count() const { return static_cast<int>(buttons_.size()); }
    QPushButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

private:
    void tapped(int index);
    void applyImportance();

    int selected_;
    std::function<void(int)> onChange_;
    std::vector<QPushButton*> buttons_;
};

}  // namespace qv::ui
