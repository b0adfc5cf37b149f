#pragma once

#include <QWidget>

namespace qv::ui {

// A 30 x 30 "menuBackground" tile with an "inputBorder" outline and a glyph in
// the foreground colour at its centre: the picture of an identity cell.
class GlyphTile final : public QWidget {
public:
    explicit GlyphTile(QString glyph, QWidget* parent = nullptr);

    void setGlyph(const QString& glyph);
    const QString& glyph() const { return glyph_; }

    // Draws a tile into `tile`; shared with the identity delegate.
    static void paint(QPainter& painter, const QRect& tile, const QString& glyph, qreal devicePixelRatio);

    static constexpr int kSize = 30;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString glyph_;
};

}  // namespace qv::ui
