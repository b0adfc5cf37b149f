/*
 * Fits a window size inside the available work area, never below a minimum.
 */
#include "ui/window/work_area.h"

#include <algorithm>

namespace qv::ui {

QSize clampToWorkArea(QSize current, QSize available, QSize minimum) {
    if (current.width() <= available.width() && current.height() <= available.height()) return current;
    // With current 1200x900, available 1000x800 and minimum 1100x600, the result is 1100x800,
    // because the minimum wins over the available size.
    return {std::max(std::min(available.width(), current.width()), minimum.width()),
            std::max(std::min(available.height(), current.height()), minimum.height())};
}

}  // namespace qv::ui
