#pragma once

#include <QString>

#include <vector>

class QPushButton;
class QWidget;

namespace qv::ui {

// A card centred in the overview's body: an icon in a circle, a title, one
// line of text and the action buttons (if any), inside a vertically scrolling area.
QWidget* buildPlaceholderState(const QString& iconName, const QString& title, const QString& body,
                               const std::vector<QPushButton*>& buttons);

}  // namespace qv::ui
