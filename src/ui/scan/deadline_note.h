#pragma once

#include <string>

namespace qv::ui {

// "Time limit reached after 14,800 of 65,534 addresses." for a sweep that its
// deadline ended before every address was probed; empty otherwise.
std::string deadlineNote(bool deadlinePassed, int completed, int total);

}  // namespace qv::ui
