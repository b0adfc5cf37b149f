#include "ui/delegates/badge_delegate.h"

#include <QPainter>

#include "theme/brand.h"
#include "theme/fonts.h"
#include "ui/widgets/badge_pill.h"
#include "ui/widgets/badge_tone.h"
#include "ui/delegates/table_roles.h"
#include "ui/widgets/themed_surface.h"

namespace qv::ui {

void BadgeDelegate::paintContent(QPainter* painter, const QRect& rect, const QStyleOptionViewItem&,
                                 const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    const BadgeColors colors = badgeColors(index.data(BadgeToneRole).toInt());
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
}

}  // namespace qv::ui
