#pragma once

#include <string>
#include <string_view>

#include "lookupd/analyzer.h"
#include "lookupd/keys.h"
#include "lookupd/rate_limiter.h"
#include "lookupd/signal_store.h"

namespace qv::lookupd {

struct ServiceConfig {
    std::string latestVersion{};
    std::string downloadURL{};
    double rateLimit = 0;  // requests per second per API key; 0 for none
};

// One HTTP request as the service sees it; the views live for the call.
struct Request {
    std::string_view method;
    std::string_view path;  // percent-decoded, without the query
    std::string_view authorization;
    std::string_view body;
};

struct Response {
    int status = 200;
    std::string body;   // JSON
    std::string allow;  // the "Allow" header of a 405 answer
};

// The service's endpoints, independent of the HTTP library. Thread-safe; it
// references its parts, which must outlive it.
class Service {
public:
    Service(const Analyzer& analyzer, const KeyRing& keys, SignalStore& signals, ServiceConfig config);

    // Answers one request. Never throws: an unexpected failure is a 500.
    Response handle(const Request& request, std::string_view requestId);

    // A JSON error answer: {"error": message, "request_id": requestId}.
    static Response failure(int status, std::string_view message, std::string_view requestId);

private:
    Response route(const Request& request, std::string_view requestId);
    // The 401 or 429 answer for a request that may not proceed.
    std::optional<Response> refuse(const Request& request, std::string_view requestId);

    const Analyzer& analyzer_;
    const KeyRing& keys_;
    SignalStore& signals_;
    const ServiceConfig config_;
    RateLimiter limiter_;
};

}  // namespace qv::lookupd
