/*
 * Maps a device kind number to its glyph's icon name; the computer kind and any unlisted number
 * give "computer".
 */
#include "ui/widgets/device_kind_icon.h"

namespace qv::ui {

QString deviceKindIcon(int kind) {
    switch (kind) {
    case deviceKindMobile: return QStringLiteral("device-mobile");
    case deviceKindTablet: return QStringLiteral("device-tablet");
    case deviceKindSmart: return QStringLiteral("device-smart");
    default: return QStringLiteral("computer");
    }
}

}  // namespace qv::ui
