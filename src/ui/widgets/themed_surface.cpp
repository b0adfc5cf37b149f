/*
 * Stores a fill name, a stroke and corner radii, and draws them through one static paint routine
 * that table delegates also use. Each setter only stores its value and schedules a repaint;
 * colours are looked up by name at paint time.
 */
#include "ui/widgets/themed_surface.h"

#include <QPainter>

#include "theme/brand.h"
#include "ui/widgets/accessibility.h"

namespace qv::ui {

ThemedSurface::ThemedSurface(std::string fillName, QWidget* parent) : QWidget(parent), fillName_(std::move(fillName)) {
    installAccessibility();
}

void ThemedSurface::setFill(std::string fillName) {
    fillName_ = std::move(fillName);
    update();
}

void ThemedSurface::setStroke(std::string strokeName, qreal width) {
    strokeName_ = std::move(strokeName);
    strokeWidth_ = width;
    update();
}

void ThemedSurface::setCornerRadius(qreal radius) { setCornerRadii(CornerRadii::all(radius)); }

void ThemedSurface::setCornerRadii(CornerRadii radii) {
    radii_ = radii;
    update();
}

void ThemedSurface::paint(QPainter& painter, const QRectF& rect, const std::string& fillName,
                          const std::string& strokeName, qreal strokeWidth, const CornerRadii& radii) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool stroked = !strokeName.empty() && strokeWidth > 0;
    // Keep the outline inside the rectangle.
    const qreal inset = stroked ? strokeWidth / 2 : 0;
    // A pen is centred on its path, so insetting by half its width keeps the outline inside: a
    // 1-unit stroke on a 100-wide rectangle runs along a 99-wide path starting at 0.5.
    const QRectF area = rect.adjusted(inset, inset, -inset, -inset);
    painter.setPen(stroked ? QPen(theme::color(strokeName), strokeWidth) : QPen(Qt::NoPen));
    // An empty fill name leaves the interior unpainted, so a stroke-only surface shows what lies
    // behind it.
    painter.setBrush(fillName.empty() ? QBrush(Qt::NoBrush) : QBrush(theme::color(fillName)));
    painter.drawPath(roundedRect(area, radii));
    painter.restore();
}

void ThemedSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), fillName_, strokeName_, strokeWidth_, radii_);
}

}  // namespace qv::ui
