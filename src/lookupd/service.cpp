/*
 * Turns HTTP-independent requests into JSON answers in two stages. admit() looks only at the
 * method, path and headers: it maps the path to an endpoint, checks the method, and then either
 * checks the bearer key and per-key rate, or for signal posts checks the content type and
 * per-address rate. answer() then runs route() with the body and turns any std::exception into a
 * 500, and handle() chains the two. The two RateLimiters persist across calls, so every admit() on
 * a limited endpoint can change what later callers are allowed.
 */
#include "lookupd/service.h"

#include <chrono>
#include <exception>

#include <fmt/core.h>

#include "base/quote.h"
#include "base/rfc3339.h"
#include "vendordb/extract.h"
#include "lookupd/wire.h"

namespace qv::lookupd {

using vendordb::extractMacs;
using vendordb::kMaxExtracted;

namespace {

constexpr std::string_view kMacPrefix = "/v1/mac/";

// HEAD counts as a read, so every GET route also admits HEAD.
bool isRead(std::string_view method) { return method == "GET" || method == "HEAD"; }

Response methodNotAllowed(std::string_view allow, std::string_view requestId) {
    auto r = Service::failure(405, "method not allowed", requestId);
    // Becomes the Allow header of the 405 answer, telling the client which method the path takes.
    r.allow = std::string(allow);
    return r;
}

// "application/json", in any case and with any parameters ("; charset=utf-8").
bool isJson(std::string_view contentType) {
    // Drops everything from the first ';' and trims spaces and tabs, so " Application/JSON ;
    // charset=utf-8" is compared as "Application/JSON".
    auto type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    constexpr std::string_view kJson = "application/json";
    if (type.size() != kJson.size()) return false;
    for (std::size_t i = 0; i < kJson.size(); ++i) {
        // OR-ing 0x20 lowers ASCII capitals, so "APPLICATION/JSON" matches the all-lowercase
        // constant.
        if ((type[i] | 0x20) != kJson[i]) return false;
    }
    return true;
}

struct Route {
    Service::Endpoint endpoint;
    std::string_view allow;  // the methods it takes
};

// Exact paths are tested before the prefix, so "/v1/mac/batch" reaches the batch endpoint rather
// than a lookup of the MAC "batch".
std::optional<Route> routeOf(std::string_view path) {
    using E = Service::Endpoint;
    if (path == "/v1/app/version") return Route{E::version, "GET"};
    if (path == "/v1/community/device-signals") return Route{E::signals, "POST"};
    if (path == "/v1/mac/batch") return Route{E::batch, "POST"};
    if (path == "/v1/mac/extract") return Route{E::extract, "POST"};
    // Any other path under the prefix is a single lookup, whatever follows it, even nothing.
    if (path.starts_with(kMacPrefix)) return Route{E::lookup, "GET"};
    return std::nullopt;
}

}  // namespace

// limiter_ and signalPosts_ read config_, which is declared before them and so is already filled
// when they are built; reordering the members would hand them a moved-from config.
Service::Service(const Analyzer& analyzer, const KeyRing& keys, SignalStore& signals, ServiceConfig config)
    : analyzer_(analyzer),
      keys_(keys),
      signals_(signals),
      config_(std::move(config)),
      limiter_(config_.rateLimit),
      signalPosts_(config_.signalPostsPerSecond, config_.signalPostBurst) {}

// Leaves the Allow header and the log note empty.
Response Service::failure(int status, std::string_view message, std::string_view requestId) {
    return {status, errorJson(message, requestId), {}, {}};
}

std::expected<Service::Admission, Response> Service::admit(const Request& request, std::string_view requestId) {
    const auto route = routeOf(request.path);
    if (!route) return std::unexpected(failure(404, "no such endpoint", requestId));
    // The path is checked first, so an unknown path is a 404 whatever its method.
    const bool methodFits = route->allow == "GET" ? isRead(request.method) : request.method == route->allow;
    if (!methodFits) return std::unexpected(methodNotAllowed(route->allow, requestId));
    std::optional<Response> refused;
    switch (route->endpoint) {
        // The version endpoint needs no key and uses no limiter.
        case Endpoint::version: break;
        case Endpoint::signals: refused = refuseSignals(request, requestId); break;
        // batch, extract and lookup all need a known API key.
        default: refused = refuseKey(request, requestId); break;
    }
    if (refused) return std::unexpected(std::move(*refused));
    return Admission(route->endpoint);
}

Response Service::answer(const Admission& admission, const Request& request, std::string_view requestId) {
    // Only std::exception is turned into a 500.
    try {
        return route(admission.endpoint(), request, requestId);
    } catch (const std::exception&) {
        return failure(500, "internal error", requestId);
    }
}

Response Service::handle(const Request& request, std::string_view requestId) {
    auto admission = admit(request, requestId);
    if (!admission) return std::move(admission.error());
    return answer(*admission, request, requestId);
}

std::optional<Response> Service::refuseKey(const Request& request, std::string_view requestId) {
    const auto* key = keys_.find(bearerToken(request.authorization));
    // An unknown key is refused before the limiter is consulted, so it uses up no key's tokens.
    if (!key) return failure(401, "missing or invalid API key", requestId);
    if (!limiter_.allow(*key, config_.now())) return failure(429, "rate limit exceeded for this API key", requestId);
    return std::nullopt;
}

// Anyone may post signals, so what one client can make the store count is
// bounded: JSON only (which a web page cannot send cross-origin without the
// preflight we never grant), and a rate per client address.
std::optional<Response> Service::refuseSignals(const Request& request, std::string_view requestId) {
    if (!isJson(request.contentType)) {
        return failure(415, "signals must be sent as Content-Type: application/json", requestId);
    }
    const auto decision = signalPosts_.take(std::string(request.clientAddress), config_.now());
    if (decision == RateLimiter::Decision::allowed) return std::nullopt;
    auto refused = failure(429, "too many signal posts from this address; try again later", requestId);
    // Only the first refusal in a run writes a log note, so a flood from one address adds one
    // operator line, not one per request; with the defaults the rate prints as 1/6 × 60 = 10 per
    // minute.
    if (decision == RateLimiter::Decision::firstRefusal) {
        refused.note = fmt::format("community signal posts from {} exceed {:g} per minute; refusing with 429",
                                   quote(request.clientAddress), config_.signalPostsPerSecond * 60);
    }
    return refused;
}

Response Service::route(Endpoint endpoint, const Request& request, std::string_view requestId) {
    switch (endpoint) {
        case Endpoint::version:
            return {200, versionJson(config_.latestVersion, config_.downloadURL), {}, {}};
        case Endpoint::signals: {
            auto batch = parseSignalsRequest(request.body);
            if (!batch) return failure(400, batch.error().message(), requestId);
            // Rejected entries count toward the limit too, so a body with many malformed signals
            // is still refused with 413.
            if (const auto count = batch->accepted.size() + batch->rejected; count > kMaxSignals) {
                return failure(413, fmt::format("\"signals\" holds {} signals; at most {} are allowed", count, kMaxSignals),
                               requestId);
            }
            // One timestamp is taken for the whole batch, so every signal stored in this request
            // gets the same first_seen or last_seen.
            const auto now = formatRFC3339(
                std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()),
                std::chrono::seconds(0));
            // The store's own error stays on the server; the client sees only a generic 500.
            if (auto stored = signals_.record(batch->accepted, now); !stored) {
                return failure(500, "could not store the signals", requestId);
            }
            // 202: the accepted signals are stored, and the body reports what was accepted and
            // rejected.
            return {202, signalsAcceptedJson(*batch), {}, {}};
        }
        case Endpoint::batch: {
            auto macs = parseBatchRequest(request.body);
            if (!macs) return failure(400, macs.error().message(), requestId);
            std::vector<Result> results;
            results.reserve(macs->size());
            // Results keep the order of the MACs in the request.
            for (const auto& mac : *macs) results.push_back(analyzer_.analyze(mac));
            return {200, resultsJson(results), {}, {}};
        }
        case Endpoint::extract: {
            auto text = parseExtractRequest(request.body);
            if (!text) return failure(400, text.error().message(), requestId);
            // Asks for one more than the maximum, so an over-limit text shows up as kMaxExtracted
            // + 1 results without extracting every address it holds.
            const auto macs = extractMacs(*text, kMaxExtracted + 1);
            if (macs.size() > kMaxExtracted) {
                return failure(413,
                               fmt::format("the text holds more than {} different MAC addresses; send it in parts",
                                           kMaxExtracted),
                               requestId);
            }
            std::vector<Result> results;
            results.reserve(macs.size());
            for (const auto mac : macs) results.push_back(analyzer_.analyze(mac));
            return {200, resultsJson(results), {}, {}};
        }
        case Endpoint::lookup:
            // The rest of the path after the prefix goes to the analyzer as it stands; the
            // analyzer judges whether it is a MAC.
            return {200, resultJson(analyzer_.analyze(request.path.substr(kMacPrefix.size()))), {}, {}};
    }
    // Reached only when the endpoint holds a value outside the enum.
    return failure(404, "no such endpoint", requestId);
}

}  // namespace qv::lookupd
