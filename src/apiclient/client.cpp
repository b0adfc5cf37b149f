#include "apiclient/client.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <span>

#include "product/service_addresses.h"
#include "apiclient/wire.h"
#include "product/metadata.h"

namespace qv::apiclient {
namespace {

// Keeps a MAC text a single path segment: every form of MAC ("aa:bb…",
// "AA-BB…", "aabb.cc00…") passes unchanged, while "/", "?", "#", "%" and the
// like cannot steer the request elsewhere.
std::string pathSegment(std::string_view text) {
    std::string out;
    for (const unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == ':';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

}  // namespace

const std::string& userAgent() {
    static const std::string agent = fmt::format("quorvalan-scanner/{} (+{})", product::kAppVersion, product::kDownloadsURL);
    return agent;
}

Client New(std::string_view baseURL, std::string_view apiKey) {
    http::Options options;
    options.timeout = requestTimeout;
    return Client{std::string(baseURL.empty() ? product::kAPIBaseURL : baseURL), std::string(apiKey), http::Client(options)};
}

std::expected<std::string, qv::Error> Client::call(const Context& ctx, const char* method, const std::string& path,
                                                   std::string body) const {
    http::Request request{method, BaseURL + path, {{"Authorization", "Bearer " + APIKey}, {"User-Agent", userAgent()}},
                          std::move(body)};
    if (!request.body.empty()) request.headers.push_back({"Content-Type", "application/json"});

    auto response = HTTPClient.exchange(ctx, request);
    if (!response) {
        const auto& failure = response.error();
        if (failure.stage == http::Stage::Building) return std::unexpected(failure.error);
        const char* what = failure.stage == http::Stage::Reading ? "apiclient: reading response" : "apiclient: request failed";
        return std::unexpected(qv::Error::wrap(what, failure.error));
    }
    if (response->status != 200) {
        return std::unexpected(
            qv::Error(fmt::format("apiclient: {} (HTTP {})", apiErrorText(response->body), response->status)));
    }
    return std::move(response->body);
}

std::expected<Result, qv::Error> Client::Lookup(const Context& ctx, std::string_view mac) const {
    auto body = call(ctx, "GET", "/v1/mac/" + pathSegment(mac), "");
    if (!body) return std::unexpected(body.error());
    auto result = decodeResult(*body);
    if (!result) return std::unexpected(qv::Error::wrap("apiclient: parsing response", result.error()));
    return result;
}

BatchResult Client::LookupBatch(const Context& ctx, const std::vector<std::string>& macs) const {
    BatchResult out;
    for (std::size_t start = 0; start < macs.size(); start += maxBatchSize) {
        const auto count = std::min(maxBatchSize, macs.size() - start);
        auto body = call(ctx, "POST", "/v1/mac/batch", batchRequestBody(std::span(macs).subspan(start, count)));
        if (!body) {
            out.Err = body.error();
            return out;
        }
        auto results = decodeResults(*body);
        if (!results) {
            out.Err = qv::Error::wrap("apiclient: parsing response", results.error());
            return out;
        }
        std::ranges::move(*results, std::back_inserter(out.Results));
    }
    return out;
}

std::expected<std::vector<Result>, qv::Error> Client::ExtractText(const Context& ctx, std::string_view text) const {
    auto body = call(ctx, "POST", "/v1/mac/extract", extractRequestBody(text));
    if (!body) return std::unexpected(body.error());
    auto results = decodeResults(*body);
    if (!results) return std::unexpected(qv::Error::wrap("apiclient: parsing response", results.error()));
    return results;
}

}  // namespace qv::apiclient
