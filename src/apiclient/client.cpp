/*
 * Talks to the lookup service over HTTP. Lookup, LookupBatch and ExtractText each build a path and
 * body and go through call, which refuses to send the bearer key over plain http to any host but
 * this computer, adds the key and user-agent headers, and turns transport failures and non-200
 * statuses into "apiclient:" errors. Answers are decoded by the wire functions. Batches go out in
 * chunks of maxBatchSize, in order, and stop at the first failed chunk. checkBaseURL applies the
 * same plain-http rule when an address is stored, and also checks its scheme, its characters and
 * that it names a host.
 */
#include "apiclient/client.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <span>

#include "product/service_addresses.h"
#include "apiclient/service_name.h"
#include "apiclient/wire.h"
#include "base/quote.h"
#include "base/text.h"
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
            // Every other byte, including each byte of a multi-byte UTF-8 character, becomes %XX,
            // so "a/b" becomes "a%2Fb".
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost") return true;
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The host of a plain "http://" URL, lower-cased and without user, port or
// brackets; nullopt for any other URL.
std::optional<std::string> plainHttpHost(std::string_view url) {
    constexpr std::string_view kScheme = "http://";
    if (url.size() < kScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        if ((url[i] | 0x20) != kScheme[i] && url[i] != kScheme[i]) return std::nullopt;
    }
    auto authority = url.substr(kScheme.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (host.starts_with('[')) {
        // "[::1]:8080" gives "::1"; without a closing "]" the rest of the authority after "[" is
        // kept.
        host = host.substr(1, host.find(']') - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    std::string lower(host);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The API key travels only encrypted, or to this computer itself.
std::optional<qv::Error> refuseKeyInTheClear(std::string_view url) {
    const auto host = plainHttpHost(url);
    // Anything that is not plain http, such as https, passes here; checkBaseURL is where other
    // schemes are turned away.
    if (!host || isLoopbackHost(*host)) return std::nullopt;
    return qv::Error("apiclient: the API key is not sent over plain http to " + quote(*host) +
                     ", where anyone on the way could read it; use an https:// base URL");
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
    // Checked on every call, not only in checkBaseURL, so a Client made by New from an unchecked
    // address still never sends the key in the clear to another host.
    if (auto refused = refuseKeyInTheClear(BaseURL)) return std::unexpected(*refused);
    http::Request request{method, BaseURL + path, {{"Authorization", "Bearer " + APIKey}, {"User-Agent", userAgent()}},
                          std::move(body)};
    // Content-Type is added only with a body, so the GET of Lookup carries none.
    if (!request.body.empty()) request.headers.push_back({"Content-Type", "application/json"});

    auto response = HTTPClient.exchange(ctx, request);
    if (!response) {
        const auto& failure = response.error();
        // A failure while building the request is passed on as is; sending and reading failures
        // are wrapped with different texts.
        if (failure.stage == http::Stage::Building) return std::unexpected(failure.error);
        const char* what = failure.stage == http::Stage::Reading ? "apiclient: reading response" : "apiclient: request failed";
        return std::unexpected(qv::Error::wrap(what, failure.error));
    }
    if (response->status != 200) {
        // Uses the service's own "error" text when the body has one, else "<service> API error",
        // e.g. "apiclient: example.com API error (HTTP 503)".
        return std::unexpected(
            qv::Error(fmt::format("apiclient: {} (HTTP {})", apiErrorText(response->body, serviceName(BaseURL)),
                                              response->status)));
    }
    return std::move(response->body);
}

std::expected<Result, qv::Error> Client::Lookup(const Context& ctx, std::string_view mac) const {
    // pathSegment keeps the MAC one segment of the path, whatever the user typed.
    auto body = call(ctx, "GET", "/v1/mac/" + pathSegment(mac), "");
    if (!body) return std::unexpected(body.error());
    auto result = decodeResult(*body);
    if (!result) return std::unexpected(qv::Error::wrap("apiclient: parsing response", result.error()));
    return result;
}

BatchResult Client::LookupBatch(const Context& ctx, const std::vector<std::string>& macs) const {
    BatchResult out;
    // For 250 addresses the chunks start at 0, 100 and 200 and hold 100, 100 and 50; an empty list
    // runs the loop zero times.
    for (std::size_t start = 0; start < macs.size(); start += maxBatchSize) {
        const auto count = std::min(maxBatchSize, macs.size() - start);
        auto body = call(ctx, "POST", "/v1/mac/batch", batchRequestBody(std::span(macs).subspan(start, count)));
        if (!body) {
            // Results of the chunks that already succeeded stay in out.Results next to the error.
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

std::expected<std::string, qv::Error> checkBaseURL(std::string_view text) {
    std::string url(trimSpace(text));
    while (url.ends_with('/')) url.pop_back();
    if (url.empty()) return url;
    const auto refuse = [&](std::string_view why) {
        return std::unexpected(qv::Error("apiclient: " + quote(url) + " " + std::string(why)));
    };
    std::string lower = url;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool secure = lower.starts_with("https://");
    if (!secure && !lower.starts_with("http://")) return refuse("is not an https:// address");
    for (const char c : url) {
        // Refuses control characters, space, DEL, and "@", "?", "#", "\\", so no user part, query
        // or fragment can be stored.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '@' || c == '?' || c == '#' || c == '\\') {
            return refuse("holds a character that a service address has no use for");
        }
    }
    const std::string_view rest = std::string_view(url).substr(secure ? 8 : 7);
    if (rest.empty() || rest.front() == '/' || rest.front() == ':') return refuse("names no host");
    if (!secure && refuseKeyInTheClear(url)) {
        return refuse("would carry the API key unencrypted; use https://, or http:// only on this computer");
    }
    return url;
}

}  // namespace qv::apiclient
