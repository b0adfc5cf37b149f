// Hints that devices announced after they were reported: applied to their
// rows in place, where the row's identity and icon follow them.

#include "ui/scan/scan_run.h"
#include "ui/window/controller.h"

namespace qv::ui {

void Controller::applyDeviceUpdates(ScanRun& run) {
    for (const discover::Device& update : run.takeUpdates()) {
        for (const auto& row : rows) {
            if (row->IP != update.IP) continue;
            row->LocalHint = update.LocalHint;
            break;
        }
    }
}

}  // namespace qv::ui
