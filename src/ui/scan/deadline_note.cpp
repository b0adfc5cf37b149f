#include "ui/scan/deadline_note.h"

#include <fmt/format.h>

namespace qv::ui {
namespace {

// 65534 → "65,534".
std::string grouped(int value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0 && digits[static_cast<std::size_t>(at) - 1] != '-';
         at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

}  // namespace

std::string deadlineNote(bool deadlinePassed, int completed, int total) {
    if (!deadlinePassed || total <= 0 || completed >= total) return {};
    return fmt::format("Time limit reached after {} of {} addresses.", grouped(completed), grouped(total));
}

}  // namespace qv::ui
