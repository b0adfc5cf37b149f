#pragma once

#include <memory>

namespace qv::ui {

class Controller;
struct ScanRun;

// Starts the background task of `run`: labels, discovery, the advanced pass
// and the lookup. It reaches the controller only by posting to the
// interface thread, and not at all once the window is gone.
void startScanTask(Controller& c, std::shared_ptr<ScanRun> run);

}  // namespace qv::ui
