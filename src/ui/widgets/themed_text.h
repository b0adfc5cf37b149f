#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "theme/fonts.h"

namespace qv::ui {

// One run of text drawn in a theme colour, so it follows a change of variant.
// Every creator sets a text size; a size of 0 draws nothing.
class ThemedText : public QWidget {
public:
    ThemedText(QString text, std::string colorName, qreal textSize, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColorName(std::string colorName);
    void setTextSize(qreal size);
    // Replaces the theme's font for the style.
    void setFontSource(theme::FontResource resource);
    void setTextStyle(theme::TextStyle style);
    void setAlignment(Qt::Alignment alignment);
    // Shortens the text with an ellipsis (at `where`) instead of asking for
    // its full width.
    void setElided(bool elided, Qt::TextElideMode where = Qt::ElideRight);

    const QString& text() const { return text_; }
    const std::string& colorName() const { return colorName_; }
    QFont textFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    QString text_;
    std::string colorName_;
    qreal textSize_;
    std::optional<theme::FontResource> fontSource_;
    theme::TextStyle style_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool elided_ = false;
    Qt::TextElideMode elideWhere_ = Qt::ElideRight;
};

// A themed text in one of the embedded fonts: the common way pages make
// their titles and captions.
ThemedText* newThemedText(const QString& text, std::string colorName, qreal textSize, theme::FontResource font);

}  // namespace qv::ui
