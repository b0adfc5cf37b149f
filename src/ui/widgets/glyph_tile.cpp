/*
 * Draws a themed rounded tile with a glyph pixmap at its centre. The static paint does all the
 * drawing, so the widget's paintEvent and any other painter given a rectangle share one look. The
 * widget only holds the glyph and repaints when it changes.
 */
#include "ui/widgets/glyph_tile.h"

#include <QPainter>

#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/themed_surface.h"

namespace qv::ui {
namespace {

constexpr int kGlyphSize = 18;
constexpr qreal kRadius = 6;

}  // namespace

GlyphTile::GlyphTile(QString glyph, QWidget* parent) : QWidget(parent), glyph_(std::move(glyph)) {
    installAccessibility();
    setFixedSize(kSize, kSize);
}

void GlyphTile::setGlyph(const QString& glyph) {
    glyph_ = glyph;
    update();
}

void GlyphTile::paint(QPainter& painter, const QRect& tile, const QString& glyph, qreal devicePixelRatio) {
    ThemedSurface::paint(painter, tile, "menuBackground", "inputBorder", 1, CornerRadii::all(kRadius));
    const QSize glyphSize(kGlyphSize, kGlyphSize);
    // Integer centring: in a 30 x 30 tile, (30 - 18) / 2 = 6 on each side.
    const QRect glyphRect(tile.x() + (tile.width() - kGlyphSize) / 2, tile.y() + (tile.height() - kGlyphSize) / 2,
                          kGlyphSize, kGlyphSize);
    // The pixmap is requested at the device pixel ratio, so the glyph stays sharp on high-density
    // screens.
    painter.drawPixmap(glyphRect, theme::iconPixmap(glyph, theme::color("foreground"), glyphSize, devicePixelRatio));
}

void GlyphTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), glyph_, devicePixelRatioF());
}

}  // namespace qv::ui
