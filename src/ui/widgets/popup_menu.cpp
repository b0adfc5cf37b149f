#include "ui/widgets/popup_menu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

#include "theme/brand.h"
#include "ui/widgets/menu_list_layout.h"
#include "ui/widgets/menu_row.h"

namespace qv::ui {
namespace {

// Screen readers see the menu, its items and rules with their roles, and can
// choose an item through its press action.
class MenuRowAccessible final : public QAccessibleWidget {
public:
    explicit MenuRowAccessible(MenuRow* row) : QAccessibleWidget(row, QAccessible::MenuItem) {}

    // The highlighted row is the one a screen reader announces: keyboard focus
    // stays on the menu itself.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.focused = static_cast<MenuRow*>(widget())->hovered();
        return s;
    }

    QStringList actionNames() const override {
        return widget()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) static_cast<MenuRow*>(widget())->activate();
    }
};

// Lies over the whole window under an open menu and closes it on a click.
class MenuScrim final : public QWidget {
    Q_OBJECT

public:
    explicit MenuScrim(QWidget* window) : QWidget(window) {
        setGeometry(window->rect());
        setFocusPolicy(Qt::NoFocus);
    }

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent*) override { emit pressed(); }
};

// The scrim draws nothing and is no place to go.
class ScrimAccessible final : public QAccessibleWidget {
public:
    explicit ScrimAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Client) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

QAccessibleInterface* menuAccessible(const QString&, QObject* object) {
    if (auto* scrim = qobject_cast<MenuScrim*>(object)) return new ScrimAccessible(scrim);
    if (auto* row = qobject_cast<MenuRow*>(object)) return new MenuRowAccessible(row);
    if (auto* menu = qobject_cast<PopupMenu*>(object)) return new QAccessibleWidget(menu, QAccessible::PopupMenu);
    if (auto* rule = qobject_cast<MenuSeparator*>(object)) return new QAccessibleWidget(rule, QAccessible::Separator);
    return nullptr;
}

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(menuAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace

PopupMenu::PopupMenu(const std::vector<MenuEntry>& entries, int minWidth, QWidget* parent) : QWidget(parent) {
    installAccessibility();
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(QStringLiteral("Menu"));
    const bool reserveIcon =
        std::any_of(entries.begin(), entries.end(), [](const MenuEntry& e) { return !e.Separator && !e.Icon.isNull(); });
    auto* layout = new MenuListLayout(static_cast<int>(theme::size("popupRadius")), minWidth, this);
    for (const MenuEntry& entry : entries) {
        if (entry.Separator) {
            layout->addWidget(new MenuSeparator);
            continue;
        }
        auto* row = new MenuRow(entry, [this] { close(); }, reserveIcon);
        row->setOnHover([this](MenuRow* hovered) { highlight(hovered); });
        layout->addWidget(row);
        rows_.push_back(row);
    }
    setFocusPolicy(Qt::StrongFocus);
}

MenuRow* PopupMenu::current() const {
    const auto it = std::find_if(rows_.begin(), rows_.end(), [](const MenuRow* r) { return r->hovered(); });
    return it == rows_.end() ? nullptr : *it;
}

void PopupMenu::highlight(MenuRow* row) {
    for (MenuRow* r : rows_) r->setHovered(r == row);
    if (row) {
        QAccessibleEvent focus(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void PopupMenu::step(int direction) {
    const int count = static_cast<int>(rows_.size());
    if (count == 0) return;
    const auto it = std::find(rows_.begin(), rows_.end(), current());
    int index = it == rows_.end() ? (direction > 0 ? -1 : count) : static_cast<int>(it - rows_.begin());
    for (int tried = 0; tried < count; ++tried) {
        index = (index + direction + count) % count;
        if (!rows_[static_cast<std::size_t>(index)]->entry().Disabled) {
            highlight(rows_[static_cast<std::size_t>(index)]);
            return;
        }
    }
}

void PopupMenu::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Down: step(1); break;
    case Qt::Key_Up: step(-1); break;
    case Qt::Key_Home: highlight(nullptr); step(1); break;
    case Qt::Key_End: highlight(nullptr); step(-1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (MenuRow* row = current()) row->activate();
        break;
    case Qt::Key_Escape: close(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// A press on the menu (a disabled item, a rule) stays in it rather than
// reaching the window, where it would count as outside.
void PopupMenu::mousePressEvent(QMouseEvent* event) { event->accept(); }

void PopupMenu::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // The keyboard went elsewhere in the window: the menu is done with. A
    // switch of window leaves it open, as the window does.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) close();
}

// Tab stays in the menu, as in any menu.
bool PopupMenu::focusNextPrevChild(bool next) {
    if (!isVisible()) return QWidget::focusNextPrevChild(next);  // closing: showMenu's caller gets it back
    step(next ? 1 : -1);
    return true;
}

bool PopupMenu::eventFilter(QObject* watched, QEvent* event) {
    // The scrim takes the window's clicks; one that reaches the window itself
    // is outside the menu all the same.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::MouseButtonPress)) {
        close();
    }
    return QWidget::eventFilter(watched, event);
}

void PopupMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = theme::size("popupRadius");
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, theme::color("overlayBackground"));
    painter.setPen(QPen(theme::color("inputBorder"), 1));
    painter.drawPath(path);
}

QPoint clampMenuPosition(const QRect& area, QPoint pos, QSize size) {
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    if (pos.x() + size.width() > right) pos.setX(right - size.width());
    if (pos.y() + size.height() > bottom) pos.setY(bottom - size.height());
    pos.setX(std::max(pos.x(), area.x()));
    pos.setY(std::max(pos.y(), area.y()));
    return pos;
}

PopupMenu* showMenu(QWidget* window, const std::vector<MenuEntry>& entries, QPoint pos, int minWidth) {
    const QPointer<QWidget> focusBefore = window->focusWidget();
    auto* scrim = new MenuScrim(window);
    auto* menu = new PopupMenu(entries, minWidth, window);
    QObject::connect(scrim, &MenuScrim::pressed, menu, &QWidget::close);
    QObject::connect(menu, &QObject::destroyed, scrim, [scrim, focusBefore] {
        scrim->deleteLater();
        if (focusBefore) focusBefore->setFocus(Qt::PopupFocusReason);
    });
    window->installEventFilter(menu);
    const QSize size = menu->minimumSizeHint();
    const QRect area(QPoint(0, 0), window->size());
    menu->setGeometry(QRect(clampMenuPosition(area, window->mapFromGlobal(pos), size), size));
    scrim->show();
    scrim->raise();
    menu->show();
    menu->raise();
    menu->setFocus(Qt::PopupFocusReason);
    return menu;
}

}  // namespace qv::ui

#include "popup_menu.moc"
