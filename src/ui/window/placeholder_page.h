#pragma once

#include <QString>

class QWidget;

namespace qv::ui {

class Controller;

// A page that shows only its title until its own content is built. The first
// page also carries the window's status line.
QWidget* newPlaceholderPage(Controller& c, const QString& title, bool withStatusLine);

}  // namespace qv::ui
