#pragma once

#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/rfc3339.h"
#include "community/report.h"
#include "settings/preferences.h"

namespace qv::community {

inline constexpr std::string_view sendLogKey = "quorvalan.communityReports";
// A prefix-and-kind pair is sent again only this long after it was last sent.
inline constexpr std::chrono::seconds reReportAfter{180 * 24 * 60 * 60};

// The send log: when each prefix-and-kind pair was last sent, kept in the
// preferences. Thread-safe; markings of overlapping submissions keep each other.
class Store {
public:
    explicit Store(std::shared_ptr<settings::Preferences> prefs);

    // The reports, in order and with repeats, whose pair was never sent or was
    // last sent reReportAfter or longer ago.
    std::vector<Report> Due(const std::vector<Report>& reports) const;
    // Records the reports as sent now; an empty list changes nothing.
    std::expected<void, Error> MarkReported(const std::vector<Report>& reports);

private:
    std::shared_ptr<settings::Preferences> prefs_;
};

// "OUI|category": the key of a report in the send log.
std::string dedupKey(const Report& report);

using SendLog = std::map<std::string, Timestamp, std::less<>>;

// The stored text as a log: empty, absent or undecodable text reads as an
// empty log. Encoding writes RFC 3339 local times.
SendLog decodeSendLog(std::string_view text);
std::string encodeSendLog(const SendLog& log);

}  // namespace qv::community
