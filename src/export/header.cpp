/*
 * Formats export times in local time, both for the two header lines of the nftables and Zeek files
 * and for the default file name.
 */
#include "export/header.h"

#include <fmt/format.h>

#include <ctime>

namespace qv::exports {
namespace {

std::tm localTime(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    // localtime_r fills the caller's tm rather than a shared static one, so concurrent calls do
    // not interfere.
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

std::array<std::string, 2> headerLines(const ExportMeta& meta) {
    const auto tm = localTime(meta.When);
    std::string counts = fmt::format("{} of {} rows", meta.Shown, meta.Total);
    if (!meta.Filter.empty()) counts += " (filter: " + meta.Filter + ")";
    // tm_year counts from 1900 and tm_mon from zero, hence the offsets.
    return {fmt::format("quorvalan export - {:04}-{:02}-{:02} {:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec),
            std::move(counts)};
}

std::string defaultExportName(std::string_view ext, std::chrono::system_clock::time_point now) {
    const auto tm = localTime(now);
    return fmt::format("quorvalan-scan-{:04}-{:02}-{:02}-{:02}{:02}{:02}.{}", tm.tm_year + 1900, tm.tm_mon + 1,
                       tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ext);
}

}  // namespace qv::exports
