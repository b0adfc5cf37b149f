#pragma once

#include <QWidget>

namespace qv::ui {

class ThemedSurface;
class ThemedText;

// A small rounded label coloured by its tone (see badge_tone.h).
class BadgePill final : public QWidget {
public:
    BadgePill(const QString& text, int tone, QWidget* parent = nullptr);

    const ThemedSurface* surface() const { return surface_; }
    const ThemedText* label() const { return text_; }

    static constexpr int kPadX = 8;
    static constexpr int kPadY = 3;
    static constexpr qreal kRadius = 10;
    static constexpr qreal kTextSize = 11;

private:
    ThemedSurface* surface_;
    ThemedText* text_;
};

}  // namespace qv::ui
