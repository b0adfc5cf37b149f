#pragma once

#include <QLabel>
#include <QString>

namespace qv::ui {

// A label that wraps its text at word boundaries to the width it is given.
inline QLabel* newWrappedLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace qv::ui
