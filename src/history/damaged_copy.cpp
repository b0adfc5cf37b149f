/*
 * Saves a stored history text that did not decode whole into a timestamped file beside the
 * preferences, then prunes older such files. keepDamagedCopy builds the name from the fixed
 * prefix, a UTC stamp and the suffix, and writes it through the atomic replace. Only after that
 * write succeeds does it call removeOldCopies, so a failed write never costs an older copy. The
 * stamp has a fixed width, so sorting the names as text orders them by time, and the pruning
 * relies on that.
 */
#include "history/damaged_copy.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/core.h>

#include "platform/atomic_file.h"

namespace qv::history {

namespace {

constexpr std::string_view copyPrefix = "history-damaged-";
constexpr std::string_view copySuffix = ".json";

// Fixed width, so that names sort by time; no ":" or "-" inside, which some
// file systems refuse.
std::string stamp(Timestamp now) {
    using namespace std::chrono;
    // Flooring to days gives midnight UTC of the same day, so now - day lies within one day and
    // hh_mm_ss can split it into hours, minutes, seconds and fraction.
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}.{:09}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count(), time.subseconds().count());
}

// Best effort: a copy that stays behind costs only disk space.
void removeOldCopies(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> copies;
    std::error_code ec;
    // A listing error ends the loop quietly, and the copies found up to that point are still
    // pruned.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(copyPrefix) && name.ends_with(copySuffix)) copies.push_back(it->path());
    }
    // With at most keptDamagedCopies (5) matching files, nothing is removed.
    if (copies.size() <= keptDamagedCopies) return;
    std::sort(copies.begin(), copies.end());
    // Removes the first size - 5 names in sorted order, which are the oldest; with 7 copies, i
    // runs over 0 and 1. A failed removal is ignored through ec.
    for (std::size_t i = 0; i + keptDamagedCopies < copies.size(); ++i) std::filesystem::remove(copies[i], ec);
}

}  // namespace

std::expected<std::filesystem::path, Error> keepDamagedCopy(const std::filesystem::path& folder,
                                                            std::string_view text, Timestamp now) {
    // Two calls with the same now produce the same name, and the second write replaces the first.
    const auto copy = folder / fmt::format("{}{}{}", copyPrefix, stamp(now), copySuffix);
    if (auto written = platform::replaceFileAtomically(copy, text); !written)
        return std::unexpected(Error::wrap("cannot keep the damaged scan history aside", written.error()));
    // Pruning runs after the write, so the new copy counts among the five that are kept.
    removeOldCopies(folder);
    return copy;
}

}  // namespace qv::history
