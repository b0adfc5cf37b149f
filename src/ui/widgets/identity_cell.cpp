/*
 * Builds a row with a glyph tile beside a column of a bold, elided name over a smaller, elided
 * subtitle. setIdentity fills all three and then tells assistive technology that the name and
 * description changed.
 */
#include "ui/widgets/identity_cell.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "theme/brand.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/device_kind_icon.h"
#include "ui/widgets/glyph_tile.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {

IdentityCell::IdentityCell(QWidget* parent) : QWidget(parent) {
    installAccessibility();
    // Shows the computer glyph until setIdentity picks one by device kind.
    tile_ = new GlyphTile(deviceKindIcon(deviceKindComputer), this);
    name_ = new ThemedText({}, "foreground", theme::size("text"), this);
    name_->setTextStyle({.bold = true});
    name_->setElided(true);
    subtitle_ = new ThemedText({}, "disabled", theme::size("helperText"), this);
    subtitle_->setElided(true);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    // One unit between name and subtitle keeps the two lines visibly paired.
    texts->setSpacing(1);
    texts->addWidget(name_);
    texts->addWidget(subtitle_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(theme::size("padding")));
    row->addWidget(tile_, 0, Qt::AlignVCenter);
    // Stretch 1 gives the texts all the spare width, so any shortening happens there and the tile
    // keeps its fixed size.
    row->addLayout(texts, 1);
}

void IdentityCell::setIdentity(const QString& name, const QString& subtitle, int deviceKind) {
    name_->setText(name);
    subtitle_->setText(subtitle);
    tile_->setGlyph(deviceKindIcon(deviceKind));
    notifyAccessible(this, QAccessible::NameChanged);
    notifyAccessible(this, QAccessible::DescriptionChanged);
}

}  // namespace qv::ui
