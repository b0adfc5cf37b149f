#include "lookupd/server.h"

#include <sys/socket.h>

#include <chrono>
#include <random>

#include <fmt/core.h>
#include <httplib.h>

#include "base/quote.h"
#include "base/rfc3339.h"

namespace qv::lookupd {

namespace {

constexpr const char* kRequestIdHeader = "X-Request-Id";

using Clock = std::chrono::steady_clock;
// A request is served start to end on one thread, so its start time can live here.
thread_local Clock::time_point t_requestStart;

std::string newRequestId() {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    return fmt::format("{:016x}", rng());
}

std::string_view failureText(int status) {
    switch (status) {
        case 400: return "bad request";
        case 404: return "no such endpoint";
        case 405: return "method not allowed";
        case 413: return "request body too large";
        case 414: return "request URI too long";
        case 431: return "request headers too large";
        case 500: return "internal error";
        default: return "request failed";
    }
}

void logLine(std::FILE* log, const httplib::Request& req, const httplib::Response& res) {
    const std::chrono::duration<double, std::milli> took = Clock::now() - t_requestStart;
    const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    // Method and path are quoted so that hostile bytes cannot forge log lines.
    fmt::print(log, "{} {} {} {} {} {:.3f}ms\n", formatRFC3339(now, std::chrono::seconds(0)),
               res.get_header_value(kRequestIdHeader), quote(req.method), quote(req.path), res.status, took.count());
}

std::unique_ptr<httplib::Server> makeServer(const ServerOptions& options) {
    if (options.tlsCert.empty()) return std::make_unique<httplib::Server>();
    return std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
}

}  // namespace

Server::Server(Service& service, ServerOptions options)
    : service_(service), options_(std::move(options)), http_(makeServer(options_)) {
    auto& http = *http_;
    const int threads = options_.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http.set_payload_max_length(options_.maxBody);
    http.set_keep_alive_max_count(1000);
    // Headers and body go out in separate writes; without this, Nagle and
    // delayed ACKs hold every answer back by ~40 ms.
    http.set_tcp_nodelay(true);
    http.set_socket_options([this](int sock) {
        httplib::default_socket_options(sock);
        listenSocket_ = sock;
    });

    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response& res) {
        t_requestStart = Clock::now();
        res.set_header(kRequestIdHeader, newRequestId());
        return httplib::Server::HandlerResponse::Unhandled;
    });

    const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        const auto authorization = req.get_header_value("Authorization");
        const Request request{req.method, req.path, authorization, req.body};
        auto answer = service_.handle(request, res.get_header_value(kRequestIdHeader));
        res.status = answer.status;
        if (!answer.allow.empty()) res.set_header("Allow", answer.allow);
        res.set_content(std::move(answer.body), "application/json");
    };
    http.Get(".*", handle);
    http.Post(".*", handle);
    http.Put(".*", handle);
    http.Patch(".*", handle);
    http.Delete(".*", handle);
    http.Options(".*", handle);

    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;  // the error handler writes the body; no exception text leaks
    });
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;  // our own answer
        if (!res.has_header(kRequestIdHeader)) {
            // The HTTP layer refused the request before routing it.
            t_requestStart = Clock::now();
            res.set_header(kRequestIdHeader, newRequestId());
        }
        res.set_content(
            Service::failure(res.status, failureText(res.status), res.get_header_value(kRequestIdHeader)).body,
            "application/json");
        return httplib::Server::HandlerResponse::Handled;
    }));
    if (options_.log) {
        http.set_logger([log = options_.log](const httplib::Request& req, const httplib::Response& res) {
            logLine(log, req, res);
        });
    }
}

Server::~Server() { stop(); }

std::expected<int, Error> Server::start() {
    if (!http_->is_valid()) {
        return std::unexpected(Error("lookupd: cannot load the TLS certificate " + quote(options_.tlsCert) +
                                     " and key " + quote(options_.tlsKey)));
    }
    int port = options_.port;
    if (port == 0) {
        port = http_->bind_to_any_port(options_.host);
    } else if (!http_->bind_to_port(options_.host, port)) {
        port = -1;
    }
    if (port < 0) {
        return std::unexpected(
            Error(fmt::format("lookupd: cannot listen on {}:{}", options_.host, options_.port)));
    }
    // The library listens with a backlog of 5, which drops connections when
    // many clients connect at once; listening again raises it.
    if (listenSocket_ >= 0) ::listen(listenSocket_, SOMAXCONN);
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    for (int waited = 0; !http_->is_running() && waited < 5000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port;
}

void Server::stop() {
    if (!thread_.joinable()) return;
    http_->stop();
    thread_.join();
}

}  // namespace qv::lookupd
