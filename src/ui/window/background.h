#pragma once

#include <chrono>
#include <functional>

namespace qv::ui {

// Runs `task` on a thread of the application's background pool: scans,
// lookups, reports. Never on the interface thread; results come back only
// through postToUi.
void runInBackground(std::function<void()> task);

// Waits until every background task has returned, at most `timeout`; true
// when none is left. Called once the window has closed, so that cancelled
// work ends while the application object still exists.
bool waitForBackground(std::chrono::milliseconds timeout);

}  // namespace qv::ui
