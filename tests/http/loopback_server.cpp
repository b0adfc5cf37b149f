/*
 * Implements two loopback servers for tests. LoopbackServer binds an httplib server, plain or TLS,
 * to a free port in its constructor. Handlers are registered through server() before start() runs
 * the listen loop on a separate thread, and the destructor stops the loop and joins that thread.
 * SilentServer owns a listening socket that never accepts, so clients connect and then wait for a
 * reply that never comes.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace qv::testing {

LoopbackServer::LoopbackServer() : LoopbackServer(std::make_unique<httplib::Server>(), "http") {}

LoopbackServer::LoopbackServer(const std::string& certFile, const std::string& keyFile)
    : LoopbackServer(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str()), "https") {}

// Both public constructors delegate here. The port is bound immediately, so url() is valid before
// start().
LoopbackServer::LoopbackServer(std::unique_ptr<httplib::Server> server, std::string scheme)
    : server_(std::move(server)), scheme_(std::move(scheme)) {
    if (!server_->is_valid()) throw std::runtime_error("cannot set up the loopback server");
    // bind_to_any_port lets the system pick a free port and returns it, or a value of 0 or less on
    // failure.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
}

LoopbackServer::~LoopbackServer() {
    // stop() must come first: listen_after_bind() only returns once the server is stopped, so
    // joining first would block forever. The join is skipped if start() was never called.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void LoopbackServer::start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Polls at most 500 times 2 ms, about 1 s, so start() returns only once the server is running.
    for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!server_->is_running()) throw std::runtime_error("loopback server did not start");
}

std::string LoopbackServer::url(std::string_view path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

SilentServer::SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // addr has port 0, so bind picks a free port, and getsockname reads the chosen port back into
    // addr. The backlog of 16 lets connections complete without accept().
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(addr.sin_port);
}

SilentServer::~SilentServer() { ::close(fd_); }

bool SilentServer::waitForConnection() const {
    pollfd waiting{fd_, POLLIN, 0};
    // On a listening socket, POLLIN means a completed connection waits in the backlog. The poll
    // waits up to 10,000 ms and returns false on timeout or error.
    return ::poll(&waiting, 1, 10000) == 1;
}

std::string SilentServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace qv::testing
