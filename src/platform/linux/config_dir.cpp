/*
 * Finds the user's configuration folder: an absolute XDG_CONFIG_HOME when set, else .config under
 * the home folder. The home folder comes from HOME or, when that is unset or empty, from the
 * password entry of the real user ID.
 */
#include "platform/config_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qv::platform {

namespace {

std::string homeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // If 16 KiB cannot hold the entry's strings, getpwuid_r fails and the result is an empty path,
    // which userConfigDir reports as an error.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

std::expected<std::filesystem::path, Error> userConfigDir() {
    // A relative value is invalid by the XDG rules and must be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return std::filesystem::path(xdg);
    const std::string home = homeDir();
    if (home.empty()) return std::unexpected(Error("no home folder for the configuration"));
    return std::filesystem::path(home) / ".config";
}

}  // namespace qv::platform
