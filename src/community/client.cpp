/*
 * Sends community device signals to the service and records which ones were accepted.
 * SubmitAndMark cuts the due reports into posts and sends each through Client::Submit, which
 * builds the JSON body and checks the status. After each success it marks that post in the Store,
 * so a later failure leaves the earlier posts recorded.
 */
#include "community/client.h"

#include <algorithm>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "apiclient/client.h"
#include "product/service_addresses.h"
#include "base/json_text.h"
#include "base/log_line.h"
#include "base/quote.h"
#include "base/rfc3339.h"
#include "platform/standard_streams.h"

namespace qv::community {

namespace {

std::string signalsBody(const std::vector<Report>& reports) {
    nlohmann::ordered_json signals = nlohmann::ordered_json::array();
    // ordered_json keeps the keys of each signal in the order oui, category, source.
    for (const auto& r : reports) signals.push_back({{"oui", r.OUI}, {"category", r.Category}, {"source", r.Source}});
    return jsonText(nlohmann::ordered_json{{"signals", std::move(signals)}});
}

}  // namespace

std::expected<void, Error> Client::Submit(const Context& ctx, const std::vector<Report>& reports) const {
    // Returns before any request is built, so an empty slice costs nothing.
    if (reports.empty()) return {};
    const http::Request request{"POST",
                                BaseURL + "/v1/community/device-signals",
                                {{"Content-Type", "application/json"}, {"User-Agent", apiclient::userAgent()}},
                                signalsBody(reports)};
    auto response = HTTPClient.exchange(ctx, request);
    if (!response) {
        // A request that could not be built reports its own error unchanged; a failure in transit
        // is wrapped with the community prefix.
        if (response.error().stage == http::Stage::Building) return std::unexpected(response.error().error);
        return std::unexpected(Error::wrap("community: request failed", response.error().error));
    }
    if (response->status == 200 || response->status == 202) return {};
    // Only the first maxErrorBodyBytes bytes are quoted, and quote() escapes controls, so the body
    // cannot break the log line. A cut through a UTF-8 character shows as \xHH.
    const std::string_view body = std::string_view(response->body).substr(0, maxErrorBodyBytes);
    return std::unexpected(Error(fmt::format("community: unexpected status {}: {}", response->status, quote(body))));
}

Client NewClient(std::string_view baseURL) {
    http::Options options;
    options.timeout = requestTimeout;
    return Client{std::string(baseURL.empty() ? product::kAPIBaseURL : baseURL), http::Client(options)};
}

void SubmitAndMark(const Context& ctx, const Client& client, Store& store, const std::vector<Report>& due,
                   const LogWriter& log) {
    // One deadline covers all posts, so the whole batch, not each post, shares
    // communityReportTimeout.
    const auto deadline = ctx.withTimeout(communityReportTimeout);
    for (std::size_t start = 0; start < due.size(); start += maxSignalsPerRequest) {
        // The slice [start, min(size, start + 1000)): 2500 due reports go as 1000, 1000 and 500.
        const std::vector<Report> post(due.begin() + static_cast<std::ptrdiff_t>(start),
                                       due.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(due.size(), start + maxSignalsPerRequest)));
        auto submitted = client.Submit(deadline, post);
        if (!submitted) {
            const std::string line = logLine("community: report failed: " + submitted.error().message());
            if (log) {
                log(line);
            } else {
                platform::writeStandardError(line);
            }
            // Returning here leaves this post and all later ones unmarked, so Due() offers them
            // again next time.
            return;
        }
        // Marked post by post: what the service has counted is not sent
        // again. A log that cannot be written only means these signals are.
        (void)store.MarkReported(post);
    }
}

}  // namespace qv::community
