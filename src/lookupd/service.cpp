#include "lookupd/service.h"

#include <chrono>
#include <exception>

#include "base/rfc3339.h"
#include "lookupd/extract.h"
#include "lookupd/wire.h"

namespace qv::lookupd {

namespace {

constexpr std::string_view kMacPrefix = "/v1/mac/";

bool isRead(std::string_view method) { return method == "GET" || method == "HEAD"; }

Response methodNotAllowed(std::string_view allow, std::string_view requestId) {
    auto r = Service::failure(405, "method not allowed", requestId);
    r.allow = std::string(allow);
    return r;
}

}  // namespace

Service::Service(const Analyzer& analyzer, const KeyRing& keys, SignalStore& signals, ServiceConfig config)
    : analyzer_(analyzer), keys_(keys), signals_(signals), config_(std::move(config)), limiter_(config_.rateLimit) {}

Response Service::failure(int status, std::string_view message, std::string_view requestId) {
    return {status, errorJson(message, requestId), {}};
}

Response Service::handle(const Request& request, std::string_view requestId) {
    try {
        return route(request, requestId);
    } catch (const std::exception&) {
        return failure(500, "internal error", requestId);
    }
}

std::optional<Response> Service::refuse(const Request& request, std::string_view requestId) {
    const auto* key = keys_.find(bearerToken(request.authorization));
    if (!key) return failure(401, "missing or invalid API key", requestId);
    if (!limiter_.allow(*key)) return failure(429, "rate limit exceeded for this API key", requestId);
    return std::nullopt;
}

Response Service::route(const Request& request, std::string_view requestId) {
    const auto path = request.path;
    if (path == "/v1/app/version") {
        if (!isRead(request.method)) return methodNotAllowed("GET", requestId);
        return {200, versionJson(config_.latestVersion, config_.downloadURL), {}};
    }
    if (path == "/v1/community/device-signals") {
        if (request.method != "POST") return methodNotAllowed("POST", requestId);
        auto batch = parseSignalsRequest(request.body);
        if (!batch) return failure(400, batch.error().message(), requestId);
        const auto now = formatRFC3339(std::chrono::time_point_cast<std::chrono::nanoseconds>(
                                           std::chrono::system_clock::now()),
                                       std::chrono::seconds(0));
        if (auto stored = signals_.record(batch->accepted, now); !stored) {
            return failure(500, "could not store the signals", requestId);
        }
        return {202, signalsAcceptedJson(*batch), {}};
    }
    if (path == "/v1/mac/batch") {
        if (request.method != "POST") return methodNotAllowed("POST", requestId);
        if (auto refused = refuse(request, requestId)) return *refused;
        auto macs = parseBatchRequest(request.body);
        if (!macs) return failure(400, macs.error().message(), requestId);
        std::vector<Result> results;
        results.reserve(macs->size());
        for (const auto& mac : *macs) results.push_back(analyzer_.analyze(mac));
        return {200, resultsJson(results), {}};
    }
    if (path == "/v1/mac/extract") {
        if (request.method != "POST") return methodNotAllowed("POST", requestId);
        if (auto refused = refuse(request, requestId)) return *refused;
        auto text = parseExtractRequest(request.body);
        if (!text) return failure(400, text.error().message(), requestId);
        std::vector<Result> results;
        for (const auto mac : extractMacs(*text)) results.push_back(analyzer_.analyze(mac));
        return {200, resultsJson(results), {}};
    }
    if (path.starts_with(kMacPrefix)) {
        if (!isRead(request.method)) return methodNotAllowed("GET", requestId);
        if (auto refused = refuse(request, requestId)) return *refused;
        return {200, resultJson(analyzer_.analyze(path.substr(kMacPrefix.size()))), {}};
    }
    return failure(404, "no such endpoint", requestId);
}

}  // namespace qv::lookupd
