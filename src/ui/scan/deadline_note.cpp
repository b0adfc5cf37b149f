/*
 * Formats the note shown when a sweep's time limit stopped it early, with both counts grouped in
 * thousands.
 */
#include "ui/scan/deadline_note.h"

#include <fmt/format.h>

namespace qv::ui {
namespace {

// 65534 → "65,534" (counts are never negative).
std::string grouped(int value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that begins a group of three from the right: for "65534",
        // i = 2 leaves 3 digits, giving "65,534".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string deadlineNote(bool deadlinePassed, int completed, int total) {
    if (!deadlinePassed || total <= 0 || completed >= total) return {};
    return fmt::format("Time limit reached after {} of {} addresses.", grouped(completed), grouped(total));
}

}  // namespace qv::ui
