/*
 * Draws the results table's horizontal header section by section. Each section gets a
 * menuBackground surface with corner radii chosen by its visual position, a separator line along
 * its bottom, and a semi-bold elided title. The title uses the same inset as the cells below, so
 * header text lines up with cell content.
 */
#include "ui/delegates/card_header_view.h"

#include <QPainter>

#include "theme/brand.h"
#include "theme/fonts.h"
#include "ui/widgets/table_card_frame.h"
#include "ui/widgets/themed_surface.h"

namespace qv::ui {

CardHeaderView::CardHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHighlightSections(false);
}

void CardHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // Corners go by the visual index, so a moved section is rounded according to where it is
    // shown.
    const int visual = visualIndex(logicalIndex);
    const CornerRadii radii = tableCornerRadii(visual, count() - 1 - hiddenSectionCount(), true, false);
    ThemedSurface::paint(*painter, rect, "menuBackground", {}, 0, radii);
    painter->save();
    painter->setPen(theme::color("separator"));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setFont(theme::font(theme::FontResource::PublicSansSemiBold, theme::size("text")));
    painter->setPen(theme::color("foreground"));
    const int inset = static_cast<int>(theme::size("innerPadding")) + TableCardFrame::kTableGap;
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    painter->drawText(rect.adjusted(inset, 0, -inset, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width() - 2 * inset));
    painter->restore();
}

}  // namespace qv::ui
