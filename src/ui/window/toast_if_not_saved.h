#pragma once

#include <QString>

#include "settings/write_queue.h"

namespace qv::ui {

class Controller;

// The outcome handler of a queued preference write: a failure shows
// `message` (with %1 for its cause) as a toast while the window still exists.
settings::WriteQueue::Done toastIfNotSaved(Controller& c, QString message);

}  // namespace qv::ui
