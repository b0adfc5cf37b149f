#pragma once

#include <QString>

class QWidget;

namespace qv::ui {

// A page that shows only its title until its own content is built.
QWidget* newPlaceholderPage(const QString& title);

}  // namespace qv::ui
