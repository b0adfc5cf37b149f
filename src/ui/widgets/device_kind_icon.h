#pragma once

#include <QString>

namespace qv::ui {

// Device kinds as the classifier numbers them.
enum DeviceKindNumber : int { deviceKindComputer = 0, deviceKindMobile = 1, deviceKindTablet = 2, deviceKindSmart = 3 };

// The embedded icon name of a kind's glyph; any unknown kind is a computer.
QString deviceKindIcon(int kind);

}  // namespace qv::ui
