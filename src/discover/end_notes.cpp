/*
 * Builds the end-of-scan notes and groups their counts with commas. Each note is an empty string
 * when its condition does not hold.
 */
#include "discover/end_notes.h"

#include <fmt/format.h>

namespace qv::discover {
namespace {

// 65534 → "65,534".
std::string grouped(std::size_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose remaining count, itself included, is a multiple of
        // three. For "65534" (size 5), i=2 leaves 3 digits, which gives "65,534".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string deadlineNote(bool deadlinePassed, int completed, int total) {
    // There is no note if the deadline did not pass, the total is empty, every address was
    // completed, or the count is negative. This keeps a negative value from reaching the size_t
    // cast.
    if (!deadlinePassed || total <= 0 || completed >= total || completed < 0) return {};
    return fmt::format("Time limit reached after {} of {} addresses.", grouped(static_cast<std::size_t>(completed)),
                       grouped(static_cast<std::size_t>(total)));
}

std::string advancedDeadlineNote(std::size_t probed, std::size_t total) {
    if (probed >= total) return {};
    return fmt::format("Advanced scan: time limit reached after {} of {} addresses.", grouped(probed), grouped(total));
}

std::string emptySweepNote(const LocalSubnet& subnet) {
    if (!subnet.Hosts().empty()) return {};
    // Below /16 the subnet was not listed for being too wide, for example /8. Otherwise it is too
    // narrow to hold host addresses, as /31 is.
    const bool wide = subnet.CIDR.prefixLength < 16;
    return fmt::format("Nothing was swept: {} {}.", subnet.cidrText(),
                       wide ? "is wider than /16" : "has no host addresses");
}

}  // namespace qv::discover
