#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace qv::testing {

// A cpp-httplib server on 127.0.0.1 and a free port. Register handlers on
// server(), then start(); the destructor stops it and joins its thread.
class LoopbackServer {
public:
    LoopbackServer();
    // An HTTPS server with this certificate and key (PEM files).
    LoopbackServer(const std::string& certFile, const std::string& keyFile);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return *server_; }
    void start();
    std::string url(std::string_view path = "") const;

private:
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server, std::string scheme);

    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
};

// A socket that listens on 127.0.0.1 but never accepts or answers: the kernel
// completes connections, and requests then wait for a reply that never comes.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string url(std::string_view path = "") const;
    // Waits up to 10 s until a client has connected (the connection waits in
    // the backlog); false when none did.
    bool waitForConnection() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace qv::testing
