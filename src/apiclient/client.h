#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/result.h"
#include "base/context.h"
#include "base/error.h"
#include "http/client.h"

// The client of the MAC-intelligence lookup service. Errors read
// "apiclient: …" and keep their cause, so a cancelled or timed-out call still
// answers isCanceled() / isDeadlineExceeded().
namespace qv::apiclient {

// The most addresses sent in one batch request.
inline constexpr std::size_t maxBatchSize = 100;
// The transport's bound on each request.
inline constexpr std::chrono::seconds requestTimeout{20};

// "quorvalan-scanner/<version> (+<downloads page>)", sent with every request.
const std::string& userAgent();

// What LookupBatch gathered: the results of every chunk that succeeded and,
// when a chunk failed, its error (no later chunk was sent).
struct BatchResult {
    std::vector<Result> Results;
    std::optional<qv::Error> Err;
};

// One client per operation; it keeps no state between calls, never retries
// and caches nothing. Calls block, so run them off the interface thread.
struct Client {
    std::string BaseURL;  // without a trailing "/"; paths are appended unchanged
    std::string APIKey;
    http::Client HTTPClient;

    // GET /v1/mac/<mac>.
    std::expected<Result, qv::Error> Lookup(const Context& ctx, std::string_view mac) const;
    // POST /v1/mac/batch for each run of up to maxBatchSize addresses, in
    // order, one after another. An empty list sends nothing.
    BatchResult LookupBatch(const Context& ctx, const std::vector<std::string>& macs) const;
    // POST /v1/mac/extract: the results of every address the service finds in `text`.
    std::expected<std::vector<Result>, qv::Error> ExtractText(const Context& ctx, std::string_view text) const;

    bool HasKey() const { return !APIKey.empty(); }

private:
    std::expected<std::string, qv::Error> call(const Context& ctx, const char* method, const std::string& path,
                                               std::string body) const;
};

// A lookup service address as the user types it, checked and tidied for
// storing: surrounding white space and trailing "/" go; empty stays empty
// (the built-in address). Only https://, or http:// to this computer itself,
// since the API key travels with every request; no user, query or fragment.
std::expected<std::string, qv::Error> checkBaseURL(std::string_view text);

// The standard client: `baseURL`, or the built-in API address when it is
// empty, and a transport with the 20 s request timeout.
Client New(std::string_view baseURL, std::string_view apiKey);

}  // namespace qv::apiclient
