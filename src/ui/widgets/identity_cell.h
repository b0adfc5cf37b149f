#pragma once

#include <QWidget>

namespace qv::ui {

class GlyphTile;
class ThemedText;

// A device's glyph tile beside its name (bold) over a subtitle (small, in
// "disabled"); both texts end in an ellipsis when they do not fit.
class IdentityCell final : public QWidget {
public:
    explicit IdentityCell(QWidget* parent = nullptr);

    void setIdentity(const QString& name, const QString& subtitle, int deviceKind);

    const GlyphTile* tile() const { return tile_; }
    const ThemedText* nameLabel() const { return name_; }
    const ThemedText* subtitleLabel() const { return subtitle_; }

private:
    GlyphTile* tile_;
    ThemedText* name_;
    ThemedText* subtitle_;
};

}  // namespace qv::ui
