/*
 * Paints a sidebar entry by hand: a rounded selection surface when active, then a tinted icon and
 * the label, then the focus ring from the base button. setActive repaints and announces the
 * checked and selected change, and sizeHint measures the label in the same font paintEvent draws
 * it with, so the two agree.
 */
#include "ui/widgets/sidebar_nav_button.h"

#include <QPainter>

#include "theme/brand.h"
#include "theme/fonts.h"
#include "theme/icons.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/themed_surface.h"

namespace qv::ui {
namespace {

constexpr int kHeight = 36;
constexpr int kIconSize = 20;
constexpr qreal kTextSize = 13;
constexpr qreal kRadius = 8;

}  // namespace

SidebarNavButton::SidebarNavButton(const QString& label, QString iconName, std::function<void()> tapped,
                                   QWidget* parent)
    : FocusableButton(parent), iconName_(std::move(iconName)) {
    installAccessibility();
    setText(label);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // An empty callback connects nothing, so a click still emits clicked but triggers no action
    // here.
    if (tapped) connect(this, &QAbstractButton::clicked, this, std::move(tapped));
}

void SidebarNavButton::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    update();
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    notifyAccessibleState(this, changed);
}

QSize SidebarNavButton::sizeHint() const {
    const QFontMetrics metrics(theme::font(theme::FontResource::PublicSansMedium, kTextSize));
    const int padding = static_cast<int>(theme::size("padding"));
    // Three paddings plus icon and label: with padding 8 and a 60-pixel label the width is 24 + 20
    // + 60 = 104, at the fixed height of 36.
    return {padding * 3 + kIconSize + metrics.horizontalAdvance(text()), kHeight};
}

void SidebarNavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (active_) {
        ThemedSurface::paint(painter, rect(), "selection", {}, 0, CornerRadii::all(kRadius));
    }
    const char* ink = active_ ? "primary" : "foreground";
    const int padding = static_cast<int>(theme::size("padding"));
    // Centred vertically: in a 36-high button the icon spans y 8 to 27.
    const QRect iconRect(kIconInset, (height() - kIconSize) / 2, kIconSize, kIconSize);
    painter.drawPixmap(iconRect, theme::iconPixmap(iconName_, theme::color(ink), iconRect.size(), devicePixelRatioF()));
    painter.setFont(theme::font(theme::FontResource::PublicSansMedium, kTextSize));
    painter.setPen(theme::color(ink));
    // QRect::right() is left + width - 1, so with the icon at x 10 and padding 8 the text starts
    // at 29 + 8 + 2 = 39 and stops one padding short of the right edge.
    const QRect textRect = rect().adjusted(iconRect.right() + padding + 2, 0, -padding, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    paintFocusRing(painter, kRadius);
}

}  // namespace qv::ui
