/*
 * Keeps the send log in one preferences text, as a JSON object mapping "OUI|category" keys to RFC
 * 3339 times. Due() reads the log to filter reports, and MarkReported() rewrites it through the
 * preferences' update callback. Both decode the text on every call, so nothing is cached between
 * calls.
 */
#include "community/send_log.h"

#include <nlohmann/json.hpp>

#include "base/json_text.h"

namespace qv::community {

namespace {

Timestamp now() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

}  // namespace

std::string dedupKey(const Report& report) { return report.OUI + "|" + report.Category; }

SendLog decodeSendLog(std::string_view text) {
    // With exceptions off, bad text parses to a discarded value, which is not an object, so it
    // reads as an empty log.
    const auto object = nlohmann::json::parse(text, nullptr, false);
    if (!object.is_object()) return {};
    SendLog log;
    for (const auto& [key, value] : object.items()) {
        // A single bad entry discards the whole log, so every pair becomes due again.
        if (!value.is_string()) return {};
        auto time = parseRFC3339(value.get<std::string>());
        if (!time) return {};
        log.emplace(key, *time);
    }
    return log;
}

std::string encodeSendLog(const SendLog& log) {
    nlohmann::json object = nlohmann::json::object();
    // Local times carry their offset and parse back to the same instant, so the zone used does not
    // change what is read.
    for (const auto& [key, time] : log) object[key] = formatRFC3339Local(time);
    return jsonText(object);
}

Store::Store(std::shared_ptr<settings::Preferences> prefs) : prefs_(std::move(prefs)) {}

std::vector<Report> Store::Due(const std::vector<Report>& reports) const {
    const SendLog log = decodeSendLog(prefs_->Text(sendLogKey));
    const Timestamp current = now();
    std::vector<Report> due;
    for (const auto& report : reports) {
        const auto sent = log.find(dedupKey(report));
        // A time in the future gives a negative difference, so that pair is not due.
        if (sent == log.end() || current - sent->second >= reReportAfter) due.push_back(report);
    }
    return due;
}

std::expected<void, Error> Store::MarkReported(const std::vector<Report>& reports) {
    if (reports.empty()) return {};
    // Under the store's lock, so that a submission that ends at the same
    // time cannot write back a log without these entries.
    return prefs_->UpdateText(sendLogKey, [&reports](std::string_view current) {
        SendLog log = decodeSendLog(current);
        const Timestamp sent = now();
        // insert_or_assign refreshes the time of a pair already present, and repeats in `reports`
        // set a single entry.
        for (const auto& report : reports) log.insert_or_assign(dedupKey(report), sent);
        return std::optional<std::string>(encodeSendLog(log));
    });
}

}  // namespace qv::community
