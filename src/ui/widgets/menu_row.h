#pragma once

#include <QWidget>

#include <functional>

#include "ui/widgets/menu_entry.h"

namespace qv::ui {

class ThemedText;

// One clickable item of a pop-up menu: a hover highlight over the whole item,
// the icon column and the label. A disabled entry shows no hover and ignores
// clicks.
class MenuRow final : public QWidget {
    Q_OBJECT

public:
    // `dismiss` closes the menu; it runs before the entry's action.
    // `reserveIcon` keeps the icon column even without an icon, so labels line up.
    MenuRow(MenuEntry entry, std::function<void()> dismiss, bool reserveIcon, QWidget* parent = nullptr);

    static constexpr int kPadX = 12;
    static constexpr int kPadY = 7;
    static constexpr int kIconGap = 10;
    static constexpr qreal kTextSize = 13;

    const MenuEntry& entry() const { return entry_; }
    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    // Called when the pointer makes this item the highlighted one.
    void setOnHover(std::function<void(MenuRow*)> onHover) { onHover_ = std::move(onHover); }
    // Dismisses the menu, then runs the action; nothing when disabled.
    void activate();

    int iconColumn() const;
    // Where the label is laid out, in this item's coordinates.
    QRect labelRect() const;
    const ThemedText* label() const { return label_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MenuEntry entry_;
    std::function<void()> dismiss_;
    std::function<void(MenuRow*)> onHover_;
    bool reserveIcon_;
    bool hovered_ = false;
    ThemedText* label_;
};

// The rule between groups of a pop-up menu: 1 unit high, centred in 9.
class MenuSeparator final : public QWidget {
    Q_OBJECT

public:
    explicit MenuSeparator(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override { return {1, 9}; }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qv::ui
