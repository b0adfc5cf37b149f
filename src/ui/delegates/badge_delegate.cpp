#include "ui/delegates/badge_delegate.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "theme/brand.h"
#include "theme/fonts.h"
#include "ui/widgets/badge_pill.h"
#include "ui/widgets/badge_tone.h"
#include "ui/delegates/table_roles.h"
#include "ui/widgets/themed_surface.h"

namespace qv::ui {

namespace {

// Paints one pill at the left of `rect`, cut to its width; returns the pill's width.
int paintPill(QPainter* painter, const QRect& rect, const QString& text, int tone) {
    const BadgeColors colors = badgeColors(tone);
    const QFont font = theme::font(theme::FontResource::PublicSansSemiBold, BadgePill::kTextSize);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text);
    const QSize pill(std::min(textWidth + 2 * BadgePill::kPadX, rect.width()), metrics.height() + 2 * BadgePill::kPadY);
    const QRect pillRect(QPoint(rect.x(), rect.y() + (rect.height() - pill.height()) / 2), pill);
    ThemedSurface::paint(*painter, pillRect, std::string(colors.surface), {}, 0, CornerRadii::all(BadgePill::kRadius));
    painter->save();
    painter->setFont(font);
    painter->setPen(theme::color(colors.text));
    // Elide only a pill that the cell cuts short; a fitting text is drawn whole.
    const QRect textRect = pillRect.adjusted(BadgePill::kPadX, 0, -BadgePill::kPadX, 0);
    const QString shown =
        textWidth <= textRect.width() ? text : metrics.elidedText(text, Qt::ElideRight, textRect.width());
    painter->drawText(pillRect, Qt::AlignCenter, shown);
    painter->restore();
    return pill.width();
}

}  // namespace

void BadgeDelegate::paintContent(QPainter* painter, const QRect& rect, const QStyleOptionViewItem&,
                                 const QModelIndex& index) const {
    QRect room = rect;
    const QString lead = index.data(LeadBadgeRole).toString();
    if (!lead.isEmpty()) {
        const int width = paintPill(painter, room, lead, index.data(LeadBadgeToneRole).toInt());
        room.setLeft(room.left() + width + BadgePill::kPadX);
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    // Beside a lead pill, a pill that could show no more than an ellipsis is
    // left out rather than drawn empty; the cell's accessible text names it.
    const QFontMetrics metrics(theme::font(theme::FontResource::PublicSansSemiBold, BadgePill::kTextSize));
    const int least = 2 * BadgePill::kPadX + metrics.horizontalAdvance(text.left(3) + QChar(0x2026));
    if (room.width() < std::min(least, 2 * BadgePill::kPadX + metrics.horizontalAdvance(text))) return;
    paintPill(painter, room, text, index.data(BadgeToneRole).toInt());
}

}  // namespace qv::ui
