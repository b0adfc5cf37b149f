#pragma once

#include <cstdio>
#include <expected>
#include <memory>
#include <string>
#include <thread>

#include "base/error.h"
#include "lookupd/service.h"

namespace httplib {
class Server;
}

namespace qv::lookupd {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8787;  // 0 picks a free port
    int threads = 256;
    std::size_t maxBody = 1 << 20;
    std::FILE* log = nullptr;  // one line per request; null for none
    std::string tlsCert{};     // PEM files: HTTPS when both are set
    std::string tlsKey{};
};

// Serves a Service over HTTP/1.1 on its own threads. Every answer carries an
// "X-Request-Id" header, and every failure a JSON {"error", "request_id"} body,
// including the failures the HTTP layer detects itself (400, 413, 414).
class Server {
public:
    Server(Service& service, ServerOptions options);
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts serving in the background; returns the bound port.
    // Fails when the address is taken or the TLS files cannot be loaded.
    std::expected<int, Error> start();
    // Stops accepting, waits for running requests and the serving thread.
    void stop();

private:
    Service& service_;
    ServerOptions options_;
    std::unique_ptr<httplib::Server> http_;
    int listenSocket_ = -1;
    std::thread thread_;
};

}  // namespace qv::lookupd
