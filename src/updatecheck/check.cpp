/*
 * Fetches the service's current-release answer over HTTP and decodes it. Ask sends one GET,
 * bounded by checkTimeout through both the context and the client options. It sorts failures three
 * ways: no answer (status 0), a status other than 200, or a 200 whose body does not decode.
 * decodeResult turns the body into a Result, and Check wraps Ask but drops the status.
 */
#include "updatecheck/check.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "product/service_addresses.h"
#include "http/client.h"

namespace qv::updatecheck {

std::expected<Result, Error> decodeResult(std::string_view body) {
    // Parsing with exceptions off turns malformed text into a discarded value, which is not an
    // object, so bad JSON and non-object JSON get the same error.
    const auto object = nlohmann::json::parse(body, nullptr, false);
    if (!object.is_object()) return std::unexpected(Error("updatecheck: the answer is not a JSON object"));
    Result result;
    const std::pair<const char*, std::string*> fields[] = {{"latest_version", &result.LatestVersion},
                                                           {"download_url", &result.DownloadURL}};
    for (const auto& [key, into] : fields) {
        const auto found = object.find(key);
        // A missing or null key leaves that field empty without failing; any other non-text value,
        // such as a number, fails the whole answer.
        if (found == object.end() || found->is_null()) continue;
        if (!found->is_string()) return std::unexpected(Error(fmt::format("updatecheck: \"{}\" is not a text", key)));
        *into = found->get<std::string>();
    }
    return result;
}

std::expected<Result, Failure> Ask(const Context& ctx, std::string_view baseURL) {
    const Context bounded = ctx.withTimeout(checkTimeout);
    http::Options options;
    options.timeout = checkTimeout;
    const http::Client client(options);
    // An empty base selects the built-in API address.
    const std::string base(baseURL.empty() ? product::kAPIBaseURL : baseURL);
    auto response = client.send(bounded, http::Request{"GET", base + "/v1/app/version", {}, {}});
    if (!response) return std::unexpected(Failure{response.error(), 0});
    if (response->status != 200) {
        return std::unexpected(
            Failure{Error(fmt::format("updatecheck: unexpected status {}", response->status)), response->status});
    }
    auto result = decodeResult(response->body);
    // The body's error keeps the 200 status, so callers can tell that the address answered.
    if (!result) return std::unexpected(Failure{result.error(), response->status});
    return *result;
}

std::expected<Result, Error> Check(const Context& ctx, std::string_view baseURL) {
    auto answer = Ask(ctx, baseURL);
    if (!answer) return std::unexpected(answer.error().error);
    return *answer;
}

}  // namespace qv::updatecheck
