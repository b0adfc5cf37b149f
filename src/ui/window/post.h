#pragma once

#include <functional>

namespace qv::ui {

// Runs `work` on the interface thread, after everything posted before it.
// Safe from any thread; the only way background code touches the interface.
void postToUi(std::function<void()> work);

}  // namespace qv::ui
