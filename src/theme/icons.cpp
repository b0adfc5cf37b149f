#include "theme/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <string>

#include "theme/brand.h"

namespace qv::theme {
namespace {

class ThemedIconEngine final : public QIconEngine {
public:
    ThemedIconEngine(QString name, std::string colorName)
        : name_(std::move(name)), colorName_(std::move(colorName)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, iconPixmap(name_, colorFor(mode), rect.size(), dpr));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return iconPixmap(name_, colorFor(mode), size, 1.0);
    }

    QIconEngine* clone() const override { return new ThemedIconEngine(name_, colorName_); }
    QString key() const override { return QStringLiteral("qv-themed"); }

private:
    QColor colorFor(QIcon::Mode mode) const {
        return color(mode == QIcon::Disabled ? std::string_view("disabled") : std::string_view(colorName_));
    }

    QString name_;
    std::string colorName_;
};

// One rendering of `name` in `color` at `size` logical pixels, from its SVG.
QPixmap renderedIcon(const QString& name, const QColor& color, QSize size, qreal devicePixelRatio) {
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // Keep the glyph's coverage, take the colour from the theme.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    return pixmap;
}

}  // namespace

QIcon icon(const QString& name, std::string_view colorName) {
    return QIcon(new ThemedIconEngine(name, std::string(colorName)));
}

QPixmap iconPixmap(const QString& name, const QColor& color, QSize size, qreal devicePixelRatio) {
    // Table cells draw the same few icons many times a second during a scan:
    // each size and colour is rendered from its SVG once.
    const QString key = QStringLiteral("qv-icon/%1/%2/%3x%4@%5")
                            .arg(name, color.name(QColor::HexArgb))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    pixmap = renderedIcon(name, color, size, devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}


}  // namespace qv::theme
