#pragma once

#include <QSpacerItem>

namespace qv::ui {

// A gap of `height` in a vertical arrangement (1 wide, so it never widens one).
inline QSpacerItem* layoutSpacer(int height) {
    return new QSpacerItem(1, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

}  // namespace qv::ui
