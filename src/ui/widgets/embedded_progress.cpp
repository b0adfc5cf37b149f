/*
 * Paints a thin progress bar: a rounded track with a fill clipped to its outline. The fill either
 * runs up to a fraction or, while indeterminate, is a band sweeping across the bar. setValue
 * leaves indeterminate mode, while startIndeterminate runs a looping animation whose 0–1 value
 * moves the band. Busy-state and percent changes are reported to assistive technology.
 */
#include "ui/widgets/embedded_progress.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

#include "theme/brand.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/themed_surface.h"

namespace qv::ui {
namespace {

constexpr int kPeriodMs = 1200;

QAccessible::State busyState() {
    QAccessible::State s;
    s.busy = true;
    return s;
}

}  // namespace

FillGeometry fillGeometry(qreal width, qreal value, bool indeterminate, qreal offset) {
    // A determinate fill starts at the left edge and covers value × width.
    if (!indeterminate) return {0, value * width};
    const qreal band = 0.35 * width;
    // With width 100 the band is 35 wide. At offset 0 it is off the left edge (width 0); at 0.5 it
    // spans 32.5 to 67.5; at 1 it has left on the right (width 0).
    const qreal left = (width + band) * offset - band;
    const qreal start = std::clamp(left, qreal(0), width);
    const qreal end = std::min(left + band, width);
    return {start, std::max(start, end) - start};
}

EmbeddedProgress::EmbeddedProgress(QWidget* parent) : QWidget(parent) {
    installAccessibility();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EmbeddedProgress::setValue(double value) {
    stopIndeterminate();
    // An event is sent only when the rounded percent changes; 0.421 and 0.424 both round to 42, so
    // no event is sent.
    const int before = qRound(value_ * 100);
    value_ = std::clamp(value, 0.0, 1.0);
    update();
    if (qRound(value_ * 100) != before) notifyAccessibleValue(this, qRound(value_ * 100));
}

void EmbeddedProgress::startIndeterminate() {
    // A second call while the band is running does nothing.
    if (anim_) return;
    indeterminate_ = true;
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(kPeriodMs);
    // A loop count of -1 repeats the sweep until stopIndeterminate stops it.
    anim_->setLoopCount(-1);
    anim_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        offset_ = v.toReal();
        update();
    });
    anim_->start();
    notifyAccessibleState(this, busyState());
}

void EmbeddedProgress::stopIndeterminate() {
    // Does nothing when not indeterminate, so setValue can call it every time.
    if (!anim_) return;
    anim_->stop();
    anim_->deleteLater();
    anim_ = nullptr;
    indeterminate_ = false;
    offset_ = 0;
    notifyAccessibleState(this, busyState());
}

void EmbeddedProgress::hideBar() {
    stopIndeterminate();
    hide();
}

void EmbeddedProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal radius = theme::size("buttonRadius");
    ThemedSurface::paint(painter, rect(), "quorvalanScanProgressTrack", {}, 0, CornerRadii::all(radius));
    const FillGeometry fill = fillGeometry(width(), value_, indeterminate_, offset_);
    // There is nothing to fill at value 0, or while the band lies outside the bar.
    if (fill.width <= 0) return;
    // The band is cut by the bar's rounded outline, as if seen through it.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(roundedRect(QRectF(rect()), CornerRadii::all(radius)));
    painter.fillRect(QRectF(fill.start, 0, fill.width, height()), theme::color("quorvalanScanProgressFill"));
}

}  // namespace qv::ui
