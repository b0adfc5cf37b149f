#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "community/report.h"
#include "community/send_log.h"
#include "http/client.h"

namespace qv::community {

// The deadline of one submission, and the transport's bound on its request.
inline constexpr std::chrono::seconds communityReportTimeout{15};
inline constexpr std::chrono::seconds requestTimeout{10};
// The most bytes of an unexpected answer's body that its error quotes.
inline constexpr std::size_t maxErrorBodyBytes = 4096;
// The most signals the service takes in one post; more go in several.
inline constexpr std::size_t maxSignalsPerRequest = 1000;

// Posts signals to the service, anonymously: no API key is sent.
struct Client {
    std::string BaseURL;  // without a trailing "/"
    http::Client HTTPClient;

    // POST /v1/community/device-signals with {"signals": [...]} in the given
    // order; 200 and 202 are success. An empty list sends nothing. Blocks.
    // Another status fails with the start of the answer's body quoted, since
    // the error ends up in a log line.
    std::expected<void, Error> Submit(const Context& ctx, const std::vector<Report>& reports) const;
};

// `baseURL`, or the service's API address when empty, with a 10 s transport bound.
Client NewClient(std::string_view baseURL);

// Receives one complete diagnostic line.
using LogWriter = std::function<void(std::string_view line)>;

// The background part of a report: submits `due` within
// communityReportTimeout, in posts of at most maxSignalsPerRequest one after
// another, and marks each post's signals sent when it succeeds. A failure
// stops there, marks nothing more and writes "<local date and time>
// community: report failed: <error>" to `log` (standard error unless given).
void SubmitAndMark(const Context& ctx, const Client& client, Store& store, const std::vector<Report>& due,
                   const LogWriter& log = {});

}  // namespace qv::community
