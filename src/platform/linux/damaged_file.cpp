/*
 * Renames a file that could not be used to a sibling whose name adds ".damaged-" and a UTC
 * timestamp, and returns the new path.
 */
#include "platform/damaged_file.h"

#include <chrono>
#include <system_error>

#include <fmt/core.h>

#include "base/rfc3339.h"

namespace qv::platform {

std::expected<std::filesystem::path, Error> moveDamagedFileAside(const std::filesystem::path& file) {
    const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    // The UTC time without "-" and ":", which some file systems refuse.
    std::string stamp = formatRFC3339(now, std::chrono::seconds(0));
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    // The suffix is added to the full name, so the file's own extension stays inside the new name.
    auto aside = file;
    aside += ".damaged-" + stamp;
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) return std::unexpected(Error(fmt::format("cannot move {} aside: {}", file.string(), ec.message())));
    return aside;
}

}  // namespace qv::platform
