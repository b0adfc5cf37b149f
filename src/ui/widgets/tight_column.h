#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace qv::ui {

// A vertical stack on `owner` that fills it edge to edge: the spacing between
// items is the only room it adds.
inline QVBoxLayout* newTightColumn(QWidget* owner, int spacing = 0) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace qv::ui
