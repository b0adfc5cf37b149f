#pragma once

#include <QWidget>

#include <string>

#include "ui/widgets/corner_radii.h"

namespace qv::ui {

// A rectangle filled and outlined with theme colours. An empty stroke name
// draws no outline whatever the stroke width.
class ThemedSurface : public QWidget {
public:
    explicit ThemedSurface(std::string fillName, QWidget* parent = nullptr);

    void setFill(std::string fillName);
    void setStroke(std::string strokeName, qreal width);
    void setCornerRadius(qreal radius);
    void setCornerRadii(CornerRadii radii);

    const std::string& fillName() const { return fillName_; }
    const std::string& strokeName() const { return strokeName_; }

    QSize minimumSizeHint() const override { return {1, 1}; }
    QSize sizeHint() const override { return {1, 1}; }

    // Draws a surface with these colour names into `rect`; shared with the
    // table delegates, which draw cells rather than widgets.
    static void paint(QPainter& painter, const QRectF& rect, const std::string& fillName,
                      const std::string& strokeName, qreal strokeWidth, const CornerRadii& radii);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string fillName_;
    std::string strokeName_;
    qreal strokeWidth_ = 0;
    CornerRadii radii_;
};

}  // namespace qv::ui
