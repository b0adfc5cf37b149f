/*
 * Builds a fixed-size pill from a rounded background surface and a semibold label, coloured by the
 * tone and inset by the padding constants.
 */
#include "ui/widgets/badge_pill.h"

#include "ui/widgets/accessibility.h"
#include "ui/widgets/badge_tone.h"
#include "ui/widgets/inset_layout.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {

BadgePill::BadgePill(const QString& text, int tone, QWidget* parent) : QWidget(parent) {
    installAccessibility();
    const BadgeColors colors = badgeColors(tone);
    // The surface is created before the label, so the label, a later sibling, is drawn on top of
    // it.
    surface_ = new ThemedSurface(std::string(colors.surface), this);
    surface_->setCornerRadius(kRadius);
    text_ = new ThemedText(text, std::string(colors.text), kTextSize, this);
    text_->setFontSource(theme::FontResource::PublicSansSemiBold);
    auto* layout = new InsetLayout(kPadX, kPadY, this);
    layout->addWidget(surface_);
    layout->addWidget(text_);
    // Fixed in both directions, so surrounding layouts never stretch the pill.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace qv::ui
