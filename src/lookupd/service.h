#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "vendordb/analyzer.h"
#include "lookupd/keys.h"
#include "lookupd/rate_limiter.h"
#include "lookupd/signal_store.h"

namespace qv::lookupd {

using vendordb::Analyzer;

struct ServiceConfig {
    std::string latestVersion{};
    std::string downloadURL{};
    double rateLimit = 0;  // requests per second per API key; 0 for none
    // Anonymous signal posts per client address: a burst, then one per 6 s.
    double signalPostsPerSecond = 1.0 / 6;
    double signalPostBurst = 10;
    // The clock that the limits refill on; tests stop it.
    std::function<RateLimiter::Clock::time_point()> now = [] { return RateLimiter::Clock::now(); };
};

// One HTTP request as the service sees it; the views live for the call.
struct Request {
    std::string_view method;
    std::string_view path;  // percent-decoded, without the query
    std::string_view authorization;
    std::string_view body;
    std::string_view contentType{};
    std::string_view clientAddress{};  // whom per-address limits count
};

struct Response {
    int status = 200;
    std::string body;   // JSON
    std::string allow;  // the "Allow" header of a 405 answer
    std::string note;   // a line for the operator's log, beside the request's own; usually empty
};

// The service's endpoints, independent of the HTTP library. Thread-safe; it
// references its parts, which must outlive it.
class Service {
public:
    Service(const Analyzer& analyzer, const KeyRing& keys, SignalStore& signals, ServiceConfig config);

    enum class Endpoint { version, signals, batch, extract, lookup };
    // Proof that a request may go on to its body; only admit() makes one.
    class Admission {
    public:
        Endpoint endpoint() const { return endpoint_; }

    private:
        friend class Service;
        explicit Admission(Endpoint endpoint) : endpoint_(endpoint) {}
        Endpoint endpoint_;
    };

    // Decides from the method, path and headers alone (the body is not
    // looked at) whether a request may proceed: the refusal (404, 405, 401,
    // 415, 429) when it may not. Takes a rate-limit token when it may.
    std::expected<Admission, Response> admit(const Request& request, std::string_view requestId);
    // Answers an admitted request, now with its body. Never throws: an
    // unexpected failure is a 500.
    Response answer(const Admission& admission, const Request& request, std::string_view requestId);
    // admit() and answer() in one.
    Response handle(const Request& request, std::string_view requestId);

    // A JSON error answer: {"error": message, "request_id": requestId}.
    static Response failure(int status, std::string_view message, std::string_view requestId);

private:
    Response route(Endpoint endpoint, const Request& request, std::string_view requestId);
    std::optional<Response> refuseKey(const Request& request, std::string_view requestId);
    std::optional<Response> refuseSignals(const Request& request, std::string_view requestId);

    const Analyzer& analyzer_;
    const KeyRing& keys_;
    SignalStore& signals_;
    const ServiceConfig config_;
    RateLimiter limiter_;
    RateLimiter signalPosts_;
};

}  // namespace qv::lookupd
