#pragma once

#include <chrono>
#include <cstdio>
#include <expected>
#include <memory>
#include <string>

#include "base/error.h"
#include "lookupd/service.h"

namespace qv::lookupd {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8787;  // 0 picks a free port
    int threads = 256;
    std::size_t maxBody = 1 << 20;
    std::FILE* log = nullptr;  // one line per request; null for none
    std::string tlsCert{};     // PEM files: HTTPS when both are set
    std::string tlsKey{};
    std::size_t maxConnectionsPerAddress = 64;
    std::size_t maxConnections = 10000;  // lowered to what the open-file limit allows
    // A request's line and headers must arrive within headerTimeout of the
    // connection (or the previous answer), its body within bodyTimeout of
    // the headers, and its answer be taken within writeTimeout: deadlines,
    // not pauses between reads.
    std::chrono::milliseconds headerTimeout{5000};
    std::chrono::milliseconds bodyTimeout{10000};
    std::chrono::milliseconds writeTimeout{10000};
    std::size_t maxHeaderBytes = 16 * 1024;  // request line and headers together
    std::size_t maxHeaderFields = 100;
};

// Serves a Service over HTTP/1.1. Connections wait on an event loop, so a
// slow or idle client holds no thread; `threads` run the loop and the
// handlers. Every answer carries an "X-Request-Id" header, and every failure a
// JSON {"error", "request_id"} body, including the failures the HTTP layer
// detects itself (400, 413, 414, 431). The Service decides from the headers
// whether a request may proceed before any of its body is read.
class Server {
public:
    Server(Service& service, ServerOptions options);
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts serving in the background; returns the bound port.
    // Fails when the address is taken or the TLS files cannot be loaded.
    std::expected<int, Error> start();
    // Stops accepting, lets requests in progress finish (each within its
    // deadlines), closes idle connections and waits for the threads.
    void stop();

    struct Impl;  // the event loop and its connections; opaque

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qv::lookupd
