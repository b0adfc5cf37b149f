#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

#include "ui/widgets/menu_entry.h"

namespace qv::ui {

class MenuRow;

// A pop-up menu of MenuEntry items on an overlay surface, drawn inside its
// window (so that assistive technology finds it in the window's tree, where
// it does not look for pop-up windows). A click outside, Escape or a resize
// of the window closes it; the arrow keys move the highlight over the enabled
// items and Enter chooses one. It deletes itself once closed and gives the
// keyboard focus back to where it was.
class PopupMenu final : public QWidget {
    Q_OBJECT

public:
    PopupMenu(const std::vector<MenuEntry>& entries, int minWidth, QWidget* parent);

    // The clickable items, separators left out, in order.
    const std::vector<MenuRow*>& rows() const { return rows_; }
    // The highlighted item, or nullptr.
    MenuRow* current() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void highlight(MenuRow* row);
    void step(int direction);

    std::vector<MenuRow*> rows_;
};

// `pos` moved so that a `size` box starting there lies inside `area`; a box
// larger than the area is pinned to its top-left corner.
QPoint clampMenuPosition(const QRect& area, QPoint pos, QSize size);

// Shows `entries` as a pop-up menu at the global position `pos`, kept inside
// `window`, at least `minWidth` wide. The menu is open and has the keyboard
// focus when this returns.
PopupMenu* showMenu(QWidget* window, const std::vector<MenuEntry>& entries, QPoint pos, int minWidth);

}  // namespace qv::ui
