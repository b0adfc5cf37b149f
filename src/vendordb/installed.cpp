#include "vendordb/installed.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include <fmt/core.h>

#include "vendordb/extract.h"

namespace qv::vendordb {

namespace fs = std::filesystem;

std::optional<std::chrono::sys_seconds> registryUpdated(const fs::path& dir) {
    std::ifstream stamp(dir / ".lastupdate");
    long long seconds = 0;
    if (stamp >> seconds && seconds > 0) return std::chrono::sys_seconds(std::chrono::seconds(seconds));
    std::error_code ec;
    const auto written = fs::last_write_time(dir / "oui.txt", ec);
    if (ec) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
}

std::optional<fs::path> newestRegistryDir(const std::vector<fs::path>& dirs) {
    std::optional<fs::path> best;
    std::optional<std::chrono::sys_seconds> bestTime;
    for (const auto& dir : dirs) {
        std::error_code ec;
        if (!fs::is_regular_file(dir / "oui.txt", ec)) continue;
        const auto time = registryUpdated(dir);
        if (!best || (time && (!bestTime || *time > *bestTime))) {
            best = dir;
            bestTime = time;
        }
    }
    return best;
}

std::string dateText(std::chrono::sys_seconds time) {
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day ymd(day);
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return fmt::format("{} {} {}", static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1],
                       static_cast<int>(ymd.year()));
}

LocalVendors::LocalVendors(Registry registry, Catalog catalog, fs::path dir,
                           std::optional<std::chrono::sys_seconds> updated)
    : registry_(std::move(registry)),
      catalog_(std::move(catalog)),
      analyzer_(registry_, catalog_),
      dir_(std::move(dir)),
      updated_(updated) {}

std::expected<std::unique_ptr<LocalVendors>, Error> LocalVendors::load(const std::vector<fs::path>& dirs) {
    const auto dir = newestRegistryDir(dirs);
    if (!dir) return std::unexpected(Error("vendordb: no IEEE registry installed (package ieee-data)"));
    auto registry = Registry::load(*dir);
    if (!registry) return std::unexpected(registry.error());
    auto catalog = Catalog::builtin();
    if (!catalog) return std::unexpected(catalog.error());
    return std::unique_ptr<LocalVendors>(
        new LocalVendors(std::move(*registry), std::move(*catalog), *dir, registryUpdated(*dir)));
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
    const auto macs = extractMacs(text, kMaxExtracted + 1);
    if (macs.size() > kMaxExtracted) {
        return std::unexpected(Error(fmt::format(
            "vendordb: the text holds more than {} different MAC addresses; extract it in parts", kMaxExtracted)));
    }
    std::vector<Result> results;
    results.reserve(macs.size());
    for (const auto mac : macs) results.push_back(analyzer_.analyze(mac));
    return results;
}

namespace {

std::vector<fs::path> configuredDirs() {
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
std::atomic<bool> loaded{false};

}  // namespace

const std::expected<std::unique_ptr<LocalVendors>, Error>& sharedLocalVendors() {
    static std::expected<std::unique_ptr<LocalVendors>, Error> shared = std::unexpected(Error("vendordb: not loaded"));
    std::call_once(loadOnce, [] {
        shared = LocalVendors::load(configuredDirs());
        loaded.store(true);
    });
    return shared;
}

bool localVendorsInstalled() {
    if (loaded.load()) return loadedLocalVendors() != nullptr;
    return newestRegistryDir(configuredDirs()).has_value();
}

std::string installedRegistryText() {
    const auto dir = newestRegistryDir(configuredDirs());
    if (!dir) return {};
    const auto updated = registryUpdated(*dir);
    return updated ? "IEEE registry of " + dateText(*updated) : "IEEE registry";
}

const Error* localVendorsFailure() {
    if (!loaded.load()) return nullptr;
    const auto& shared = sharedLocalVendors();
    return shared ? nullptr : &shared.error();
}

const LocalVendors* loadedLocalVendors() {
    if (!loaded.load()) return nullptr;
    const auto& shared = sharedLocalVendors();
    return shared ? shared->get() : nullptr;
}

}  // namespace qv::vendordb
