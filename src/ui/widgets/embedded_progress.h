#pragma once

#include <QWidget>

class QVariantAnimation;

namespace qv::ui {

// Where the fill of a progress bar `width` wide starts and how wide it is.
// Indeterminate: a band of 35 % of the width that enters at the left edge at
// offset 0 and has left past the right edge at offset 1.
struct FillGeometry {
    qreal start;
    qreal width;
};
FillGeometry fillGeometry(qreal width, qreal value, bool indeterminate, qreal offset);

// The progress bar that lives inside the scan button: a track and a fill.
class EmbeddedProgress final : public QWidget {
public:
    explicit EmbeddedProgress(QWidget* parent = nullptr);

    // Clamps to [0, 1]; stops the indeterminate band first.
    void setValue(double value);
    // Starts the band moving every 1.2 s, ease-in-out; a second call does nothing.
    void startIndeterminate();
    // Stops the band without repainting.
    void stopIndeterminate();
    // Stops the band and hides the bar.
    void hideBar();

    double value() const { return value_; }
    bool isIndeterminate() const { return indeterminate_; }
    qreal offset() const { return offset_; }
    const QVariantAnimation* animation() const { return anim_; }

    QSize minimumSizeHint() const override { return {120, 40}; }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
    bool indeterminate_ = false;
    qreal offset_ = 0;
    QVariantAnimation* anim_ = nullptr;
};

}  // namespace qv::ui
