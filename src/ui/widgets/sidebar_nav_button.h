#pragma once

#include <functional>

#include "ui/widgets/focusable_button.h"

namespace qv::ui {

// One sidebar entry: an icon and a label; the active entry sits on a
// "selection" surface and is drawn in "primary". No hover effect. Tab
// reaches it, a click does not take focus.
class SidebarNavButton final : public FocusableButton {
public:
    SidebarNavButton(const QString& label, QString iconName, std::function<void()> tapped,
                     QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }

    // Where the icon starts, so that other sidebar rows can line up with it.
    static constexpr int kIconInset = 10;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconName_;
    bool active_ = false;
};

}  // namespace qv::ui
