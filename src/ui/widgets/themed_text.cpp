/*
 * Draws one line of text in a named theme colour, keeping font, size, style, alignment and elision
 * as fields. Setters that alter the measured size go through changed(), which refreshes layout
 * geometry and repaints, while colour and alignment only repaint. textFont() serves both sizeHint
 * and paintEvent, so measuring and drawing use the same font.
 */
#include "ui/widgets/themed_text.h"

#include <QFontMetrics>
#include <QPainter>

#include "theme/brand.h"
#include "ui/widgets/accessibility.h"

namespace qv::ui {

ThemedText::ThemedText(QString text, std::string colorName, qreal textSize, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), colorName_(std::move(colorName)), textSize_(textSize) {
    installAccessibility();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ThemedText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    changed();
    // Only a real change reaches this, so assistive technology hears of each new name once.
    notifyAccessible(this, QAccessible::NameChanged);
}

void ThemedText::setColorName(std::string colorName) {
    colorName_ = std::move(colorName);
    update();
}

void ThemedText::setTextSize(qreal size) {
    textSize_ = size;
    changed();
}

void ThemedText::setFontSource(theme::FontResource resource) {
    fontSource_ = resource;
    changed();
}

void ThemedText::setTextStyle(theme::TextStyle style) {
    style_ = style;
    changed();
}

void ThemedText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void ThemedText::setElided(bool elided, Qt::TextElideMode where) {
    elided_ = elided;
    elideWhere_ = where;
    // Layouts ignore an elided text's width, so it takes whatever width it is given instead of
    // widening its row.
    setSizePolicy(elided ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Fixed);
    changed();
}

QFont ThemedText::textFont() const {
    // An explicit font source wins over the font the style maps to; italic always comes from the
    // style.
    QFont f = theme::font(fontSource_.value_or(theme::fontFor(style_)), textSize_);
    f.setItalic(style_.italic);
    return f;
}

QSize ThemedText::sizeHint() const {
    if (textSize_ <= 0) return {0, 0};
    const QFontMetrics metrics(textFont());
    const QMargins m = contentsMargins();
    return {metrics.horizontalAdvance(text_) + 1 + m.left() + m.right(), metrics.height() + m.top() + m.bottom()};
}

QSize ThemedText::minimumSizeHint() const {
    const QSize natural = sizeHint();
    // Elided text may shrink to zero width but keeps its natural height.
    return elided_ ? QSize(0, natural.height()) : natural;
}

void ThemedText::paintEvent(QPaintEvent*) {
    if (textSize_ <= 0 || text_.isEmpty()) return;
    QPainter painter(this);
    painter.setFont(textFont());
    painter.setPen(theme::color(colorName_));
    const QRect area = contentsRect();
    const QString shown =
        elided_ ? painter.fontMetrics().elidedText(text_, elideWhere_, area.width()) : text_;
    // Vertical centring is always added to whatever horizontal alignment was set.
    painter.drawText(area, static_cast<int>(alignment_ | Qt::AlignVCenter), shown);
}

void ThemedText::changed() {
    updateGeometry();
    update();
}

ThemedText* newThemedText(const QString& text, std::string colorName, qreal textSize, theme::FontResource font) {
    auto* label = new ThemedText(text, std::move(colorName), textSize);
    label->setFontSource(font);
    return label;
}

}  // namespace qv::ui
