#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace qv::http {

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<Header> headers;
    // Sent as is when not empty; callers set "Content-Type" themselves.
    std::string body;
};

struct Response {
    int status = 0;
    // The headers of the final response, in the order received.
    std::vector<Header> headers;
    std::string body;

    // The value of the first header named `name` (any case), if any.
    std::optional<std::string> header(std::string_view name) const;
};

struct Options {
    // Bounds the whole exchange: connecting, sending and reading the answer.
    // Zero means no bound beyond the caller's context.
    std::chrono::milliseconds timeout{std::chrono::seconds(20)};
    // A longer body is a failure, never an allocation of that size.
    std::size_t maxBodyBytes = std::size_t{16} << 20;
};

// Where a failed exchange stopped, for callers that report the phases apart.
enum class Stage {
    Building,  // the request could not be built (for example a bad URL)
    Sending,   // no response status arrived
    Reading,   // the status arrived, the body could not be read in full
};

struct Failure {
    Error error;
    Stage stage = Stage::Sending;
};

// An HTTP/1.x and HTTPS client over libcurl. TLS peers are verified, only
// http and https URLs are accepted, redirects are not followed. Ending the
// context aborts a request in flight at once; the error then keeps the
// context's error as its cause (isCanceled / isDeadlineExceeded), and so does
// the client's own timeout (isDeadlineExceeded). Error texts begin "http: ".
// A Client holds only its options: one may serve several threads at a time.
class Client {
public:
    explicit Client(Options options = {});

    const Options& options() const { return options_; }

    std::expected<Response, Failure> exchange(const Context& ctx, const Request& request) const;
    // exchange() without the stage.
    std::expected<Response, Error> send(const Context& ctx, const Request& request) const;

private:
    Options options_;
};

}  // namespace qv::http
