/*
 * Builds the rounded settings card: a heading, a one-pixel rule and the caller's rows, stacked in
 * a vertical layout on a widget that paints its own themed fill and border. Each row is either a
 * widget, added as it is, or an int that becomes a spacer of that many units.
 */
#include "ui/pages/settings/section_card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "theme/brand.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

// Painted behind an ordinary layout, so that wrapped labels in it get their height.
class SectionCard final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel border on pixel centres, so antialiasing draws
        // it sharp and wholly inside the widget's rect.
        ThemedSurface::paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), "inputBackground", "inputBorder",
                             1, CornerRadii::all(theme::size("cardRadius")));
    }
};

}  // namespace

QWidget* settingsSectionCard(const QString& heading, const std::vector<SettingsRow>& rows) {
    const int inset = static_cast<int>(theme::size("padding")) * 2;
    auto* card = new SectionCard;
    card->setAccessibleName(heading);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(static_cast<int>(theme::size("padding")));
    auto* title = new ThemedText(heading, "foreground", 20);
    title->setFontSource(theme::FontResource::BricolageBold);
    column->addWidget(title);
    auto* rule = new ThemedSurface("separator");
    rule->setFixedHeight(1);
    column->addWidget(rule);
    for (const SettingsRow& row : rows) {
        // The variant holds either an int gap or a widget; the layout takes over each spacer item,
        // and the card becomes the parent of each widget.
        if (const int* gap = std::get_if<int>(&row)) {
            column->addItem(layoutSpacer(*gap));
        } else {
            column->addWidget(std::get<QWidget*>(row));
        }
    }
    return card;
}

}  // namespace qv::ui
