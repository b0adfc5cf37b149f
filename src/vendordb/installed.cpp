/*
 * Finds, loads and shares this computer's IEEE registry together with the built-in catalog.
 * Candidate directories are ranked by refresh time, and load tries them newest first, falling back
 * to older ones when one fails to read. sharedLocalVendors loads once per process under a once
 * flag. It publishes the outcome through an atomic state that localVendorsState and
 * loadedLocalVendors read without waiting. LocalVendors owns the registry and catalog its analyzer
 * refers to, so it is only created on the heap and cannot be copied.
 */
#include "vendordb/installed.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include <fmt/core.h>

#include "base/log_line.h"
#include "vendordb/extract.h"

namespace qv::vendordb {

namespace fs = std::filesystem;

std::optional<std::chrono::sys_seconds> registryUpdated(const fs::path& dir) {
    std::ifstream stamp(dir / ".lastupdate");
    long long seconds = 0;
    // A stamp that is missing, unparsable or not positive falls back to the modification time of
    // oui.txt, converted from the file clock to system time.
    if (stamp >> seconds && seconds > 0) return std::chrono::sys_seconds(std::chrono::seconds(seconds));
    std::error_code ec;
    const auto written = fs::last_write_time(dir / "oui.txt", ec);
    if (ec) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
}

std::vector<fs::path> registryDirsNewestFirst(const std::vector<fs::path>& dirs) {
    struct Candidate {
        fs::path dir;
        std::optional<std::chrono::sys_seconds> updated;  // none sorts as oldest
    };
    std::vector<Candidate> found;
    for (const auto& dir : dirs) {
        std::error_code ec;
        if (fs::is_regular_file(dir / "oui.txt", ec)) found.push_back({dir, registryUpdated(dir)});
    }
    // An empty optional compares below any time, so with ">" undated directories sort last. The
    // stable sort keeps listing order among equal times.
    std::ranges::stable_sort(found, [](const Candidate& a, const Candidate& b) { return a.updated > b.updated; });
    std::vector<fs::path> out;
    for (auto& candidate : found) out.push_back(std::move(candidate.dir));
    return out;
}

std::optional<fs::path> newestRegistryDir(const std::vector<fs::path>& dirs) {
    auto newest = registryDirsNewestFirst(dirs);
    if (newest.empty()) return std::nullopt;
    return std::move(newest.front());
}

std::string dateText(std::chrono::sys_seconds time) {
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day ymd(day);
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // ymd.month() counts from 1, hence the -1 index into the month names; the day is printed
    // without zero padding.
    return fmt::format("{} {} {}", static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1],
                       static_cast<int>(ymd.year()));
}

// Members initialize in declaration order, so registry_ and catalog_ exist before analyzer_ takes
// references to them.
LocalVendors::LocalVendors(Registry registry, Catalog catalog, fs::path dir,
                           std::optional<std::chrono::sys_seconds> updated)
    : registry_(std::move(registry)),
      catalog_(std::move(catalog)),
      analyzer_(registry_, catalog_),
      dir_(std::move(dir)),
      updated_(updated) {}

std::expected<std::unique_ptr<LocalVendors>, Error> LocalVendors::load(const std::vector<fs::path>& dirs,
                                                                       const LogWriter& log) {
    const auto candidates = registryDirsNewestFirst(dirs);
    // Having no directory with an oui.txt fails before the catalog is parsed.
    if (candidates.empty()) return std::unexpected(Error("vendordb: no IEEE registry installed (package ieee-data)"));
    auto catalog = Catalog::builtin();
    if (!catalog) return std::unexpected(catalog.error());
    std::optional<Error> failure;
    for (const auto& dir : candidates) {
        auto registry = Registry::load(dir);
        if (registry) {
            return std::unique_ptr<LocalVendors>(
                new LocalVendors(std::move(*registry), std::move(*catalog), dir, registryUpdated(dir)));
        }
        // Each failure replaces the previous one, so after the loop the error is that of the last
        // candidate tried, which is the oldest.
        failure = registry.error();
        // The oldest candidate is not logged as skipped, since nothing older remains; its error is
        // returned instead.
        if (&dir == &candidates.back()) break;
        const std::string line =
            logLine("vendordb: skipped the IEEE registry in " + dir.string() + ", trying an older one: " +
                    registry.error().message());
        if (log) {
            log(line);
        } else {
            std::fputs(line.c_str(), stderr);
        }
    }
    return std::unexpected(*failure);
}

std::optional<Result> LocalVendors::answer(std::string_view mac) const {
    Result r = analyzer_.analyze(mac);
    if (!r.valid) return std::nullopt;
    // Outside every block and catalog, a universally administered address is
    // one that only a newer registry or a service can name.
    const bool known = r.registered || r.specialUse || r.virtualized || r.randomization != "unlikely";
    if (!known) return std::nullopt;
    return r;
}

std::expected<std::vector<Result>, Error> LocalVendors::extract(std::string_view text) const {
    // Asking for one more than the limit tells exceeding it from reaching it exactly: 1001
    // different addresses fail, 1000 pass.
    const auto macs = extractMacs(text, kMaxExtracted + 1);
    if (macs.size() > kMaxExtracted) {
        return std::unexpected(Error(fmt::format(
            "vendordb: the text holds more than {} different MAC addresses; extract it in parts", kMaxExtracted)));
    }
    std::vector<Result> results;
    results.reserve(macs.size());
    // Unlike answer, every address is analysed even when nothing is known about it, so the results
    // match the extracted addresses one to one.
    for (const auto mac : macs) results.push_back(analyzer_.analyze(mac));
    return results;
}

namespace {

std::vector<fs::path> configuredDirs() {
    // An unset or empty variable means the default directories; otherwise its ":"-separated list
    // replaces them entirely, with empty entries skipped.
    const char* value = std::getenv("QUORVALAN_SCANNER_IEEE_DATA");
    if (!value || !*value) return defaultRegistryDirs();
    std::vector<fs::path> dirs;
    std::stringstream list(value);
    for (std::string dir; std::getline(list, dir, ':');) {
        if (!dir.empty()) dirs.emplace_back(dir);
    }
    return dirs;
}

std::once_flag loadOnce;
// Stays NotLoaded until the once-block has assigned shared, and then changes only there.
std::atomic<RegistryState> state{RegistryState::NotLoaded};

}  // namespace

const std::expected<std::unique_ptr<LocalVendors>, Error>& sharedLocalVendors() {
    // Its initial error is replaced inside call_once, and every later call returns this same
    // object.
    static std::expected<std::unique_ptr<LocalVendors>, Error> shared = std::unexpected(Error("vendordb: not loaded"));
    // Concurrent first callers wait in call_once until the single load finishes.
    std::call_once(loadOnce, [] {
        const auto dirs = configuredDirs();
        shared = LocalVendors::load(dirs);
        if (shared) {
            state.store(RegistryState::Loaded);
        } else {
            // After a failure, whether any directory holds an oui.txt decides between Unreadable
            // and NotInstalled.
            const bool installed = newestRegistryDir(dirs).has_value();
            state.store(installed ? RegistryState::Unreadable : RegistryState::NotInstalled);
        }
    });
    return shared;
}

bool localVendorsInstalled() {
    const RegistryState now = state.load();
    // Once loading has finished, the state answers. Before that, the directories are checked
    // without loading anything.
    if (now != RegistryState::NotLoaded) return now == RegistryState::Loaded;
    return newestRegistryDir(configuredDirs()).has_value();
}

std::string registryText(const LocalVendors& local) {
    return local.updated() ? "IEEE registry of " + dateText(*local.updated()) : "IEEE registry";
}

RegistryState localVendorsState() { return state.load(); }

const LocalVendors* loadedLocalVendors() {
    // Checking the state first means this never starts a load; once it reads Loaded, the load has
    // already run and sharedLocalVendors does not repeat it.
    if (state.load() != RegistryState::Loaded) return nullptr;
    const auto& shared = sharedLocalVendors();
    return shared ? shared->get() : nullptr;
}

}  // namespace qv::vendordb
