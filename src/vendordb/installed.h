#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "vendordb/analyzer.h"
#include "vendordb/catalog.h"
#include "vendordb/registry.h"

namespace qv::vendordb {

// Where Debian's ieee-data keeps the registry: update-ieee-data refreshes
// the first, the package ships the second.
inline const std::vector<std::filesystem::path>& defaultRegistryDirs() {
    static const std::vector<std::filesystem::path> dirs{"/var/lib/ieee-data", "/usr/share/ieee-data"};
    return dirs;
}

// When a registry directory was last refreshed: its ".lastupdate" (seconds
// since 1970, as ieee-data writes it), else the time of its oui.txt; none
// when neither can be read.
std::optional<std::chrono::sys_seconds> registryUpdated(const std::filesystem::path& dir);

// The directories of `dirs` that hold an oui.txt, most recently refreshed
// first; of two as recent, the one listed first.
std::vector<std::filesystem::path> registryDirsNewestFirst(const std::vector<std::filesystem::path>& dirs);

// The first of registryDirsNewestFirst; none when no directory holds a registry.
std::optional<std::filesystem::path> newestRegistryDir(const std::vector<std::filesystem::path>& dirs);

// "27 Aug 2022".
std::string dateText(std::chrono::sys_seconds time);

// The registry installed on this computer with our catalog: answers about
// MAC addresses without asking anyone. Const and thread-safe once loaded.
class LocalVendors {
public:
    LocalVendors(const LocalVendors&) = delete;  // the analyzer refers to the members
    LocalVendors& operator=(const LocalVendors&) = delete;

    // Receives one complete log line.
    using LogWriter = std::function<void(std::string_view line)>;

    // Loads the newest registry of `dirs` that reads: a damaged newer one
    // (a failed refresh) is skipped, with a line to `log` (standard error
    // unless given) that says which and why. An error when none is
    // installed, or when none reads (then the oldest one's error).
    static std::expected<std::unique_ptr<LocalVendors>, Error> load(const std::vector<std::filesystem::path>& dirs,
                                                                    const LogWriter& log = {});

    // The answer for `mac`, or none when it tells nothing beyond what a
    // service may know: a universally administered address in no registry
    // block, no virtual-machine or special-use prefix, or not a MAC address.
    std::optional<Result> answer(std::string_view mac) const;

    // Every field, known or not.
    Result analyze(std::string_view input) const { return analyzer_.analyze(input); }

    // Every MAC address written in `text`, analysed, as our lookup service's
    // extraction answers; an error when it holds more than kMaxExtracted.
    std::expected<std::vector<Result>, Error> extract(std::string_view text) const;

    const Registry& registry() const { return registry_; }

    // When the loaded registry was refreshed; none when unknown.
    std::optional<std::chrono::sys_seconds> updated() const { return updated_; }
    const std::filesystem::path& dir() const { return dir_; }

private:
    LocalVendors(Registry registry, Catalog catalog, std::filesystem::path dir,
                 std::optional<std::chrono::sys_seconds> updated);

    Registry registry_;
    Catalog catalog_;
    Analyzer analyzer_;
    std::filesystem::path dir_;
    std::optional<std::chrono::sys_seconds> updated_;
};

// True when a registry is installed where sharedLocalVendors() looks; reads
// no more than a few directory entries.
bool localVendorsInstalled();

// "IEEE registry of 27 Aug 2022"; "IEEE registry" when its date is unknown.
std::string registryText(const LocalVendors& local);

// Where the registry of this process stands. Until it has loaded, nobody can
// tell whether the newest one installed reads.
enum class RegistryState {
    NotLoaded,     // never asked for, or still loading
    Loaded,
    NotInstalled,  // no directory holds a registry
    Unreadable,    // installed, but none of them reads
};

// Never waits.
RegistryState localVendorsState();

// The LocalVendors of this process, loaded at the first call from the
// directories that QUORVALAN_SCANNER_IEEE_DATA names (":"-separated), else
// from defaultRegistryDirs(). The first call reads about 10 MB: make it off
// the interface thread. Later calls return at once.
const std::expected<std::unique_ptr<LocalVendors>, Error>& sharedLocalVendors();

// The shared LocalVendors when it has been loaded, null while it is loading,
// was never asked for or is not installed; never waits.
const LocalVendors* loadedLocalVendors();

}  // namespace qv::vendordb
