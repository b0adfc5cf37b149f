/*
 * Serves HTTP or HTTPS with Boost.Beast on several single-threaded Asio loops. The acceptor runs
 * on the first loop, checks each peer against ConnectionLimits and deals admitted sockets
 * round-robin to Sessions on the loops. A Session reads a header, asks Service::admit, reads a
 * body only once admitted, writes Service::answer, then reads the next request or lingers and
 * closes. Sessions register in Impl::sessions so that stop() can ask each one to end; the loops
 * then run dry and their threads are joined.
 */
#include "lookupd/server.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unordered_set>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/core.h>

#include "base/quote.h"
#include "base/rfc3339.h"
#include "lookupd/connection_limits.h"
#include "lookupd/request_target.h"

namespace qv::lookupd {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// After an answer that ends a connection, what the client still sends is
// read and dropped for a while, so that closing with unread input (a reset)
// cannot destroy the answer before the client has read it.
// An honest client's refused body (at most the body limit) always fits.
constexpr std::chrono::milliseconds kLingerTime{2000};
// Interim answer for a client that waits for confirmation before sending its body, written as raw
// bytes.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Sixteen hex digits from a per-thread generator, so no generator is shared between threads.
std::string newRequestId() {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    return fmt::format("{:016x}", rng());
}

std::string_view failureText(int status) {
    switch (status) {
        case 400: return "bad request";
        case 413: return "request body too large";
        case 414: return "request URI too long";
        case 431: return "request headers too large";
        default: return "request failed";
    }
}

// A malformed request, as opposed to a connection that ended or failed.
bool isParseError(beast::error_code ec) {
    // Beast's HTTP errors share one category. end_of_stream and partial_message in it mean the
    // peer closed the connection, so they are excluded.
    return ec.category() == http::make_error_code(http::error::end_of_stream).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

std::string nowText() {
    return formatRFC3339(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()),
                         std::chrono::seconds(0));
}

// The open-file limit bounds how many connections can be held at all; some
// descriptors stay for the database, the log and the listener.
std::size_t connectionCap(std::size_t wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
    // For example, a soft limit of 1024 allows at most 960 connections, and a limit of 64 or less
    // still allows 1. An unknown or unlimited limit leaves `wanted` as it is.
    const auto usable = limit.rlim_cur > 64 ? static_cast<std::size_t>(limit.rlim_cur) - 64 : 1;
    return std::min(wanted, usable);
}

}  // namespace

class SessionBase {
public:
    virtual ~SessionBase() = default;
    // Closes the connection now when it is between requests, or after the
    // answer to the request in progress.
    virtual void stopSoon() = 0;
};

struct Server::Impl {
    // Members are built in declaration order: options is set before limits and loops read it, and
    // loops exists before the acceptor and retry timer are bound to its first loop.
    Impl(Service& service, ServerOptions options)
        : service(service),
          options(std::move(options)),
          limits(this->options.maxConnectionsPerAddress, connectionCap(this->options.maxConnections)),
          loops(makeLoops(this->options.threads)),
          acceptor(*loops.front()),
          retry(*loops.front()) {}

    // One event loop per thread, each running alone: connections are dealt
    // out among them, and no lock is shared between threads on the hot path.
    static std::vector<std::unique_ptr<asio::io_context>> makeLoops(int threads) {
        std::vector<std::unique_ptr<asio::io_context>> loops;
        // The hint of 1 tells each context that a single thread runs it. A threads value below 1
        // still yields one loop.
        for (int i = 0; i < std::max(1, threads); ++i) loops.push_back(std::make_unique<asio::io_context>(1));
        return loops;
    }
    // Round-robin: the n-th accepted socket goes to loop n modulo the number of loops.
    asio::io_context& nextLoop() { return *loops[nextLoop_++ % loops.size()]; }

    void accept();
    void onAccept(beast::error_code ec, tcp::socket socket);
    void log(std::string_view line) {
        if (options.log) fmt::print(options.log, "{}\n", line);
    }

    Service& service;
    const ServerOptions options;
    ConnectionLimits limits;
    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::size_t nextLoop_ = 0;  // touched by the accepting loop only
    // Work guards keep each loop's run() from returning while it is idle; stop() clears them.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::optional<asio::ssl::context> tls;
    tcp::acceptor acceptor;
    asio::steady_timer retry;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};

    std::mutex sessionsMutex;
    // Holds every live Session. Each Session adds itself in its constructor and removes itself in
    // its destructor, both under sessionsMutex.
    std::unordered_set<SessionBase*> sessions;
};

namespace {

template <class Stream>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, tcp::socket>;

    // The buffer's cap of maxHeaderBytes plus 8 KiB bounds what one read may hold. A header that
    // outgrows it fails with buffer_overflow, which onHeader answers with 414 or 431.
    Session(Server::Impl& server, Stream stream, std::string address)
        : server_(server),
          options_(server.options),
          stream_(std::move(stream)),
          address_(std::move(address)),
          timer_(stream_.get_executor()),
          buffer_(options_.maxHeaderBytes + 8192) {
        std::lock_guard lock(server_.sessionsMutex);
        server_.sessions.insert(this);
    }

    ~Session() override {
        // Gives back the connection slot that onAccept took before creating this session, once the
        // last shared pointer to it is gone.
        server_.limits.close(address_);
        std::lock_guard lock(server_.sessionsMutex);
        server_.sessions.erase(this);
    }

    void run() {
        if constexpr (kTls) {
            // The handshake is bounded by the header timeout; a failed or timed-out handshake just
            // closes.
            arm(options_.headerTimeout);
            stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
                if (ec || self->closed_) return self->finish();
                self->readHeader();
            });
        } else {
            readHeader();
        }
    }

    auto executor() { return stream_.get_executor(); }

    void stopSoon() override {
        auto self = this->weak_from_this().lock();
        if (!self) return;  // already on its way out
        // The flags are only touched on the session's own loop, so the change is posted there. A
        // busy session ends after its answer, when onWritten sees stopping_.
        asio::post(stream_.get_executor(), [self = std::move(self)] {
            self->stopping_ = true;
            if (!self->busy_) self->finish();
        });
    }

private:
    tcp::socket& socket() { return beast::get_lowest_layer(stream_); }

    // One deadline at a time; setting one replaces the last.
    void arm(std::chrono::milliseconds after) {
        // A wait that has already completed but not yet run when a new deadline is set still sees
        // success. The generation check makes that stale handler do nothing.
        const auto generation = ++generation_;
        timer_.expires_after(after);
        timer_.async_wait([self = this->shared_from_this(), generation](beast::error_code ec) {
            if (!ec && generation == self->generation_) self->finish();
        });
    }

    void readHeader() {
        if (stopping_) return finish();
        head_.emplace();
        head_->header_limit(static_cast<std::uint32_t>(options_.maxHeaderBytes));
        head_->body_limit(boost::none);  // the size is judged after admission, below
        arm(options_.headerTimeout);
        http::async_read_header(stream_, buffer_, *head_,
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                    self->onHeader(ec);
                                });
    }

    void onHeader(beast::error_code ec) {
        if (closed_) return;
        if (ec) {
            if (!isParseError(ec)) return finish();  // the client left, or the connection failed
            // A malformed request still gets an id, plus an empty method and path for the log,
            // before its error answer.
            startRequest({}, {});
            if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
                const auto data = beast::buffers_to_string(buffer_.data());
                // No line end among the buffered bytes means the request line alone was too long
                // (414); otherwise the header fields were (431).
                return fail(data.find("\r\n") == std::string::npos ? 414 : 431);
            }
            return fail(400);
        }
        auto& message = head_->get();
        startRequest(view(message.method_string()), decodedPath(view(message.target())));
        if (static_cast<std::size_t>(std::distance(message.begin(), message.end())) > options_.maxHeaderFields) {
            return fail(431);
        }
        const auto request = requestOf(message, {});
        // Admission comes before the body size is judged, so a refused request gets the service's
        // answer rather than 413.
        auto admission = server_.service.admit(request, requestId_);
        const auto length = head_->content_length();
        const bool hasBody = head_->chunked() || (length && *length > 0);
        // The connection is kept only when no body follows, since an unread body would be read as
        // the next request.
        if (!admission) return respond(std::move(admission.error()), message.keep_alive() && !hasBody);
        // A chunked body has no length here; its size is capped while it is read.
        if (length && *length > options_.maxBody) return fail(413);
        if (!hasBody) return respond(server_.service.answer(*admission, request, requestId_), message.keep_alive());

        admission_.emplace(*admission);
        // The 100 answer is sent only after admission and the size check, so a client that waits
        // for it sends no body that is then refused.
        if (beast::iequals(message[http::field::expect], "100-continue")) {
            arm(options_.writeTimeout);
            asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                              [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                  if (ec || self->closed_) return self->finish();
                                  self->readBody();
                              });
            return;
        }
        readBody();
    }

    void readBody() {
        // The body parser takes over the parsed header. Bytes already read past the header stay in
        // buffer_ for it.
        body_.emplace(std::move(*head_));
        head_.reset();
        // Counts chunked bodies too, and refuses a chunk that would pass it before reading it.
        body_->body_limit(options_.maxBody);
        arm(options_.bodyTimeout);
        http::async_read(stream_, buffer_, *body_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->onBody(ec);
        });
    }

    void onBody(beast::error_code ec) {
        if (closed_) return;
        // body_limit is tested first because it shares a category with parse errors and would
        // otherwise yield 400.
        if (ec == http::error::body_limit) return fail(413);
        if (ec && !isParseError(ec)) return finish();
        if (ec) return fail(400);
        auto& message = body_->get();
        const auto request = requestOf(message, message.body());
        auto answer = server_.service.answer(*admission_, request, requestId_);
        respond(std::move(answer), message.keep_alive());
    }

    template <class Body>
    Request requestOf(const http::request<Body>& message, std::string_view body) const {
        // The views point into message and into this session's strings, so the Request lasts no
        // longer than the handler that builds it.
        return {method_,
                path_,
                view(message[http::field::authorization]),
                body,
                view(message[http::field::content_type]),
                address_};
    }

    void startRequest(std::string_view method, std::string path) {
        // busy_ stays set until the answer is written, so stopSoon lets a request in progress
        // finish.
        busy_ = true;
        started_ = Clock::now();
        requestId_ = newRequestId();
        method_ = std::string(method);
        path_ = std::move(path);
    }

    // An answer the HTTP layer gives itself; the connection ends after it.
    void fail(int status) { respond(Service::failure(status, failureText(status), requestId_), false); }

    void respond(Response answer, bool keepAlive) {
        // The response lives in a member because async_write reads from it until completion;
        // onWritten releases it.
        auto& res = response_.emplace();
        res.result(static_cast<unsigned>(answer.status));
        res.set("X-Request-Id", requestId_);
        res.set(http::field::content_type, "application/json");
        if (!answer.allow.empty()) res.set(http::field::allow, answer.allow);
        res.body() = std::move(answer.body);
        res.prepare_payload();
        if (method_ == "HEAD") res.body().clear();  // Content-Length still tells the size
        res.keep_alive(keepAlive);
        status_ = answer.status;
        note_ = std::move(answer.note);
        arm(options_.writeTimeout);
        http::async_write(stream_, res, [self = this->shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
            self->onWritten(ec, keepAlive);
        });
    }

    void onWritten(beast::error_code ec, bool keepAlive) {
        // Each request is logged once its answer is written or has failed, and then its
        // per-request state is released.
        logRequest();
        response_.reset();
        body_.reset();
        admission_.reset();
        busy_ = false;
        if (ec || closed_) return finish();
        // Without keep-alive, or when the server is stopping, the connection lingers instead of
        // reading again. linger itself closes at once when stopping.
        if (!keepAlive || stopping_) return linger();
        readHeader();
    }

    void logRequest() {
        if (!options_.log) return;
        const std::chrono::duration<double, std::milli> took = Clock::now() - started_;
        const auto now = nowText();
        // Method and path are quoted so that hostile bytes cannot forge log lines.
        fmt::print(options_.log, "{} {} {} {} {} {:.3f}ms\n", now, requestId_, quote(method_), quote(path_), status_,
                   took.count());
        // The service's note, if any, goes on a second line with the same time and request id.
        if (!note_.empty()) fmt::print(options_.log, "{} {} note: {}\n", now, requestId_, note_);
    }

    void linger() {
        if (stopping_) return finish();
        beast::error_code ignored;
        // Half-closing the sending side marks the end of the answer, while input is still read and
        // dropped.
        socket().shutdown(tcp::socket::shutdown_send, ignored);
        drain_ = std::make_unique<std::array<char, 4096>>();
        arm(kLingerTime);
        drainSome();
    }

    void drainSome() {
        socket().async_read_some(asio::buffer(*drain_),
                                 [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                                     self->drained_ += n;
                                     // Draining stops at a read error or end of input, at close,
                                     // or after maxBody plus 64 KiB. Otherwise the two-second
                                     // linger timer ends it.
                                     if (ec || self->closed_ || self->drained_ > self->options_.maxBody + 65536) return self->finish();
                                     self->drainSome();
                                 });
    }

    void finish() {
        // Runs at most once. Closing the socket makes pending operations complete with errors, and
        // the session is freed when the last handler holding it returns.
        if (closed_) return;
        closed_ = true;
        timer_.cancel();
        beast::error_code ignored;
        socket().shutdown(tcp::socket::shutdown_both, ignored);
        socket().close(ignored);
    }

    Server::Impl& server_;
    const ServerOptions& options_;
    Stream stream_;
    const std::string address_;
    asio::steady_timer timer_;
    std::uint64_t generation_ = 0;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> head_;
    std::optional<http::request_parser<http::string_body>> body_;
    std::optional<Service::Admission> admission_;
    std::optional<http::response<http::string_body>> response_;
    std::unique_ptr<std::array<char, 4096>> drain_;
    std::size_t drained_ = 0;

    Clock::time_point started_{};
    std::string requestId_, method_, path_, note_;
    int status_ = 0;
    bool busy_ = false;      // between a request's headers and the end of its answer
    bool stopping_ = false;  // the server is stopping: no further request
    bool closed_ = false;
};

// A session runs on its own loop's thread from the start.
template <class S>
void startOnItsLoop(std::shared_ptr<S> session) {
    // The socket was opened on the loop that nextLoop picked, so its executor names that loop and
    // run() starts there.
    auto executor = session->executor();
    asio::post(executor, [session = std::move(session)] { session->run(); });
}

}  // namespace

void Server::Impl::accept() {
    // Each accepted socket is bound to the next loop, while this handler runs on the acceptor's
    // own first loop.
    acceptor.async_accept(nextLoop(), [this](beast::error_code ec, tcp::socket socket) {
        onAccept(ec, std::move(socket));
    });
}

void Server::Impl::onAccept(beast::error_code ec, tcp::socket socket) {
    // operation_aborted arrives once stop() has closed the acceptor; no new accept is started
    // after it.
    if (stopping || ec == asio::error::operation_aborted) return;
    if (ec) {
        // Out of descriptors, most likely: try again shortly rather than spin.
        retry.expires_after(std::chrono::milliseconds(50));
        retry.async_wait([this](beast::error_code waited) {
            if (!waited && !stopping) accept();
        });
        return;
    }
    beast::error_code peerError;
    const auto peer = socket.remote_endpoint(peerError);
    // Peers whose address cannot be read all share the single "?" count.
    const auto address = peerError ? std::string("?") : peer.address().to_string();
    switch (limits.open(address)) {
        case ConnectionLimits::Admission::admitted: {
            socket.set_option(tcp::no_delay(true), peerError);
            if (tls) {
                startOnItsLoop(std::make_shared<Session<asio::ssl::stream<tcp::socket>>>(
                    *this, asio::ssl::stream<tcp::socket>(std::move(socket), *tls), address));
            } else {
                startOnItsLoop(std::make_shared<Session<tcp::socket>>(*this, std::move(socket), address));
            }
            break;
        }
        // A refused socket is closed when it goes out of scope. Only the first refusal after a cap
        // is reached is logged.
        case ConnectionLimits::Admission::firstRefusal:
            log(fmt::format("{} - note: connections from {} reached the cap of {} per address or {} in all; "
                            "refusing more until some close",
                            nowText(), quote(address), options.maxConnectionsPerAddress,
                            connectionCap(options.maxConnections)));
            break;
        case ConnectionLimits::Admission::refused: break;
    }
    accept();
}

Server::Server(Service& service, ServerOptions options) : impl_(std::make_unique<Impl>(service, std::move(options))) {}

// Stopping here joins the threads before Impl and its loops are destroyed.
Server::~Server() { stop(); }

std::expected<int, Error> Server::start() {
    auto& impl = *impl_;
    const auto& options = impl.options;
    if (!options.tlsCert.empty()) {
        auto& tls = impl.tls.emplace(asio::ssl::context::tls_server);
        // TLS 1.2 and later only: SSL 2 and 3 and TLS 1.0 and 1.1 are switched off.
        tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
        beast::error_code ec;
        tls.use_certificate_chain_file(options.tlsCert, ec);
        // The key is loaded only if the chain loaded; either failure gives one error naming both
        // files.
        if (!ec) tls.use_private_key_file(options.tlsKey, asio::ssl::context::pem, ec);
        if (ec) {
            impl.tls.reset();
            return std::unexpected(Error("lookupd: cannot load the TLS certificate " + quote(options.tlsCert) +
                                         " and key " + quote(options.tlsKey)));
        }
    }
    const auto cannotListen = [&] {
        return std::unexpected(Error(fmt::format("lookupd: cannot listen on {}:{}", options.host, options.port)));
    };
    std::string host = options.host;
    // Brackets around an IPv6 literal are removed for the resolver, so "[::1]" resolves as ::1.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    beast::error_code ec;
    tcp::resolver resolver(*impl.loops.front());
    const auto endpoints = resolver.resolve(host, std::to_string(options.port),
                                            tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || endpoints.empty()) return cannotListen();
    const tcp::endpoint endpoint = *endpoints.begin();
    impl.acceptor.open(endpoint.protocol(), ec);
    // reuse_address lets a restarted server bind its port while connections from the last run are
    // still closing.
    if (!ec) impl.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) impl.acceptor.bind(endpoint, ec);
    if (!ec) impl.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        impl.acceptor.close(ec);
        return cannotListen();
    }
    // With port 0 the system picks a port; the bound one is returned.
    const int port = impl.acceptor.local_endpoint().port();
    // The first accept is queued before any thread runs, and is handled once the first loop
    // starts.
    impl.accept();
    for (auto& loop : impl.loops) {
        impl.keepRunning.push_back(asio::make_work_guard(*loop));
        // Each thread holds its io_context by reference. The loops outlive the threads, which
        // stop() joins.
        impl.threads.emplace_back([&loop = *loop] { loop.run(); });
    }
    return port;
}

void Server::stop() {
    auto& impl = *impl_;
    // Does nothing if the server never started or is already stopping; the exchange lets only the
    // first caller go on.
    if (impl.threads.empty() || impl.stopping.exchange(true)) return;
    // The acceptor and retry timer belong to the first loop, so they are closed on that loop
    // rather than from this thread.
    asio::post(impl.acceptor.get_executor(), [&impl] {
        beast::error_code ignored;
        impl.acceptor.close(ignored);
        impl.retry.cancel();
    });
    {
        std::lock_guard lock(impl.sessionsMutex);
        // While the lock is held, a session whose destructor has begun is still blocked in it, so
        // each pointer stays valid. stopSoon then finds it expiring and returns.
        for (auto* session : impl.sessions) session->stopSoon();
    }
    impl.keepRunning.clear();  // each loop ends once its connections have
    for (auto& thread : impl.threads) thread.join();
    impl.threads.clear();
}

}  // namespace qv::lookupd
