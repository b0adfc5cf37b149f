#include "community/client.h"

#include <algorithm>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "apiclient/client.h"
#include "product/service_addresses.h"
#include "base/json_text.h"
#include "base/rfc3339.h"
#include "platform/standard_streams.h"

namespace qv::community {

namespace {

std::string signalsBody(const std::vector<Report>& reports) {
    nlohmann::ordered_json signals = nlohmann::ordered_json::array();
    for (const auto& r : reports) signals.push_back({{"oui", r.OUI}, {"category", r.Category}, {"source", r.Source}});
    return jsonText(nlohmann::ordered_json{{"signals", std::move(signals)}});
}

// "2026/12/15 13:04:05 ", the local date and time of a diagnostic line.
std::string logPrefix() {
    const std::string stamp = formatRFC3339Local(
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
    std::string prefix = stamp.substr(0, 10) + " " + stamp.substr(11, 8) + " ";
    std::replace(prefix.begin(), prefix.begin() + 10, '-', '/');
    return prefix;
}

}  // namespace

std::expected<void, Error> Client::Submit(const Context& ctx, const std::vector<Report>& reports) const {
    if (reports.empty()) return {};
    const http::Request request{"POST",
                                BaseURL + "/v1/community/device-signals",
                                {{"Content-Type", "application/json"}, {"User-Agent", apiclient::userAgent()}},
                                signalsBody(reports)};
    auto response = HTTPClient.exchange(ctx, request);
    if (!response) {
        if (response.error().stage == http::Stage::Building) return std::unexpected(response.error().error);
        return std::unexpected(Error::wrap("community: request failed", response.error().error));
    }
    if (response->status == 200 || response->status == 202) return {};
    const std::string_view body = std::string_view(response->body).substr(0, maxErrorBodyBytes);
    return std::unexpected(Error(fmt::format("community: unexpected status {}: {}", response->status, body)));
}

Client NewClient(std::string_view baseURL) {
    http::Options options;
    options.timeout = requestTimeout;
    return Client{std::string(baseURL.empty() ? product::kAPIBaseURL : baseURL), http::Client(options)};
}

void SubmitAndMark(const Context& ctx, const Client& client, Store& store, const std::vector<Report>& due,
                   const LogWriter& log) {
    auto submitted = client.Submit(ctx.withTimeout(communityReportTimeout), due);
    if (!submitted) {
        const std::string line = logPrefix() + "community: report failed: " + submitted.error().message() + "\n";
        if (log) {
            log(line);
        } else {
            platform::writeStandardError(line);
        }
        return;
    }
    // A log that cannot be written only means these signals are sent again.
    (void)store.MarkReported(due);
}

}  // namespace qv::community
