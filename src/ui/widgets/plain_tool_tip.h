#pragma once

#include <QString>
#include <QTextDocument>

namespace qv::ui {

// A tooltip that shows `text` as written. Qt renders a tooltip that looks like
// markup as rich text, and these texts come from the network (names, errors,
// the lookup service's answers).
inline QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace qv::ui
