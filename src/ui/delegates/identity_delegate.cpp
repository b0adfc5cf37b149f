/*
 * Paints identity cells: a glyph tile for the device kind at the left, with the name above the
 * subtitle to its right. The tile and the two-line text block are each centred vertically.
 * sizeHint and paintContent measure with the same two fonts and the same one-pixel gap between
 * lines, so the height asked for fits what is drawn.
 */
#include "ui/delegates/identity_delegate.h"

#include <QPainter>

#include "theme/brand.h"
#include "theme/fonts.h"
#include "ui/widgets/device_kind_icon.h"
#include "ui/widgets/glyph_tile.h"
#include "ui/delegates/table_roles.h"

namespace qv::ui {
namespace {

QFont nameFont() { return theme::font(theme::FontResource::PublicSansSemiBold, theme::size("text")); }
QFont subtitleFont() { return theme::font(theme::FontResource::PublicSansRegular, theme::size("helperText")); }

}  // namespace

QSize IdentityDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Two line heights plus the one-pixel gap that paintContent leaves between name and subtitle.
    const int textHeight = QFontMetrics(nameFont()).height() + QFontMetrics(subtitleFont()).height() + 1;
    const QSize base = CardCellDelegate::sizeHint(option, index);
    // The width adds the tile. The height is the larger of the base hint and the taller of text
    // block and tile plus 12; for example a base of 30, text 32 and tile 36 give max(30, 48) = 48.
    return {base.width() + GlyphTile::kSize, std::max(base.height(), std::max(textHeight, GlyphTile::kSize) + 12)};
}

void IdentityDelegate::paintContent(QPainter* painter, const QRect& rect, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // Centres the tile vertically within the content rect.
    const QRect tile(rect.x(), rect.y() + (rect.height() - GlyphTile::kSize) / 2, GlyphTile::kSize, GlyphTile::kSize);
    const qreal dpr = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    GlyphTile::paint(*painter, tile, deviceKindIcon(index.data(DeviceKindRole).toInt()), dpr);

    const int gap = static_cast<int>(theme::size("padding"));
    // The texts start after the tile and a padding-sized gap.
    const QRect texts = rect.adjusted(GlyphTile::kSize + gap, 0, 0, 0);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    // Centres the two-line block; for example a height of 48 with lines of 18 and 15 gives (48 -
    // 18 - 15 - 1) / 2 = 7 pixels above the name.
    const int top = texts.y() + (texts.height() - nameMetrics.height() - subtitleMetrics.height() - 1) / 2;
    painter->save();
    painter->setFont(nameFont());
    painter->setPen(theme::color("foreground"));
    painter->drawText(QRect(texts.x(), top, texts.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, texts.width()));
    painter->setFont(subtitleFont());
    painter->setPen(theme::color("disabled"));
    // The subtitle starts one pixel below the name line, the gap sizeHint counted.
    painter->drawText(QRect(texts.x(), top + nameMetrics.height() + 1, texts.width(), subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      subtitleMetrics.elidedText(index.data(SubtitleRole).toString(), Qt::ElideRight, texts.width()));
    painter->restore();
}

}  // namespace qv::ui
