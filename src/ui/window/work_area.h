#pragma once

#include <QSize>

namespace qv::ui {

// The window size that fits `available`: unchanged when it already fits,
// else each dimension shrunk to the available one but never below `minimum`.
QSize clampToWorkArea(QSize current, QSize available, QSize minimum);

}  // namespace qv::ui
