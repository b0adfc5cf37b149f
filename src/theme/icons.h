#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string_view>

namespace qv::theme {

// The embedded icon `name` (":/icons/<name>.svg") in the theme colour
// `colorName`. The colour is looked up each time the icon is drawn, so stock
// widgets holding it follow a change of variant. A disabled icon is drawn in
// "disabled".
QIcon icon(const QString& name, std::string_view colorName = "foreground");

// `name` in `color` at `size` logical pixels, rendered once and then taken
// from the pixmap cache. Interface thread only.
QPixmap iconPixmap(const QString& name, const QColor& color, QSize size, qreal devicePixelRatio);

}  // namespace qv::theme
