/*
 * Tests the HTTP client against an in-process loopback server and against a socket that never
 * answers. The tests cover these cases: a status code comes back as an answer, bodies are bounded
 * while they are read, and cancellation and deadlines end a waiting transfer promptly. Requests
 * that are malformed or point nowhere fail, and so does a server whose certificate is untrusted.
 * send() returns an error with its own message and deadline and cancel queries. exchange() returns
 * an error that pairs the failing Stage (Building, Sending or Reading) with an inner error, so
 * tests match the stage and a message fragment.
 */
#include "http/client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "loopback_server.h"

namespace qv::http {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qv::testing::LoopbackServer;
using qv::testing::SilentServer;

// Lets a handler hold its answer until the test is done with it (or 5 s pass),
// so the server can always stop.
class Gate {
public:
    // Sets the flag under the lock before notifying, so a waiter cannot miss the change between
    // checking the predicate and sleeping.
    void open() {
        std::lock_guard lock(mu_);
        open_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mu_);
        // The predicate makes wait() return at once if open() already ran, and it ignores spurious
        // wakeups. After 5 s it returns regardless, so a handler blocked here cannot keep the
        // server from stopping.
        cv_.wait_for(lock, 5s, [&] { return open_; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    // Only ever set to true, so a Gate opens once and stays open.
    bool open_ = false;
};

TEST(HttpClient, GetReturnsStatusHeadersAndBody) {
    LoopbackServer srv;
    // The handler echoes the request's User-Agent back in a response header, so the test can see
    // what the client actually sent.
    srv.server().Get("/thing", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 404;
        res.set_header("X-Seen-Agent", req.get_header_value("User-Agent"));
        res.set_content("not here", "text/plain");
    });
    srv.start();

    // The Request is built as {method, url, headers, body}. A default Context has no deadline and
    // is never cancelled.
    auto res = Client().send(Context(), {"GET", srv.url("/thing"), {{"User-Agent", "probe/1"}}, ""});

    ASSERT_TRUE(res) << res.error().message();
    EXPECT_EQ(res->status, 404);  // a status is an answer, not a failure
    EXPECT_EQ(res->body, "not here");
    // Header lookup ignores case: "x-seen-agent" finds X-Seen-Agent and "CONTENT-TYPE" finds
    // Content-Type. A header that is absent gives nullopt rather than an empty string.
    EXPECT_EQ(res->header("x-seen-agent"), "probe/1");
    EXPECT_EQ(res->header("CONTENT-TYPE"), "text/plain");
    EXPECT_EQ(res->header("X-Absent"), std::nullopt);
}

TEST(HttpClient, PostSendsBodyAndHeadersUnchanged) {
    LoopbackServer srv;
    std::string method, body, type;
    srv.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        method = req.method;
        body = req.body;
        type = req.get_header_value("Content-Type");
        res.set_content("{}", "application/json");
    });
    srv.start();

    // 3 << 20 is 3,145,728 bytes.
    const std::string big(3 << 20, 'x');  // large enough that curl would otherwise ask "100 Continue"
    auto res = Client().send(Context(), {"POST", srv.url("/echo"), {{"Content-Type", "application/json"}}, big});

    ASSERT_TRUE(res) << res.error().message();
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(method, "POST");
    // Only the length is compared, and it must match exactly, so the server received the whole
    // body.
    EXPECT_EQ(body.size(), big.size());
    EXPECT_EQ(type, "application/json");
}

TEST(HttpClient, BodyOverTheBoundIsAClearReadingError) {
    LoopbackServer srv;
    // 64 << 10 is 65,536 bytes, well above the 10,000-byte bound set below.
    const std::string big(64 << 10, 'b');
    srv.server().Get("/sized", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
    // Chunked: no length announced, so the bound must hold while reading.
    srv.server().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        // Each call writes a 4096-byte slice. 65,536 is exactly 16 slices, so the last write ends
        // at the end of big and the next call sees offset 65,536 and finishes the stream.
        res.set_chunked_content_provider("text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= big.size()) {
                sink.done();
            } else {
                sink.write(big.data() + offset, 4096);
            }
            return true;
        });
    });
    srv.start();
    Options opts;
    opts.maxBodyBytes = 10000;

    // Both paths must fail at the Reading stage with the bound in the message, whether the length
    // was announced up front or the stream merely grew past it.
    for (const char* path : {"/sized", "/chunked"}) {
        SCOPED_TRACE(path);
        auto res = Client(opts).exchange(Context(), {"GET", srv.url(path), {}, ""});
        ASSERT_FALSE(res);
        EXPECT_EQ(res.error().stage, Stage::Reading);
        EXPECT_NE(res.error().error.message().find("response body exceeds 10000 bytes"), std::string::npos)
            << res.error().error.message();
    }
    // Exactly at the bound is fine.
    opts.maxBodyBytes = big.size();
    EXPECT_TRUE(Client(opts).send(Context(), {"GET", srv.url("/chunked"), {}, ""}));
}

TEST(HttpClient, CancellingAbortsAWaitingRequestPromptly) {
    SilentServer silent;
    Context ctx;
    // The time is stored before cancel() is called. Since exchange() returns only after the
    // cancel, the main thread reads the real cancel time and never the default.
    std::atomic<Clock::time_point> cancelledAt{};
    // Cancelled once the request waits on the server, not after a guessed sleep.
    std::thread canceller([&] {
        EXPECT_TRUE(silent.waitForConnection());
        cancelledAt = Clock::now();
        ctx.cancel();
    });

    auto res = Client().exchange(ctx, {"GET", silent.url("/"), {}, ""});
    const auto latency = Clock::now() - cancelledAt.load();
    canceller.join();

    ASSERT_FALSE(res);
    EXPECT_TRUE(res.error().error.isCanceled());
    // No response byte ever arrived, so the failure belongs to the Sending stage even though the
    // connection was made.
    EXPECT_EQ(res.error().stage, Stage::Sending);
    EXPECT_EQ(res.error().error.message(), "http: GET \"" + silent.url("/") + "\": context canceled");
    // A wakeup takes well under a millisecond; a transfer that only noticed
    // the cancel at its idle progress call would take about a second.
    EXPECT_LT(latency, 500ms);
}

TEST(HttpClient, CancellingAbortsWhileTheBodyTrickles) {
    LoopbackServer srv;
    // The handler opens firstSent after its first chunk. gate holds the rest of the stream until
    // the test is done, keeping the transfer open.
    Gate gate, firstSent;
    srv.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
            // The first call (offset 0) sends "first", 5 bytes. The next call has offset 5, so it
            // signals and then blocks on gate.
            if (offset == 0) return sink.write("first", 5);
            firstSent.open();
            gate.wait();
            sink.done();
            return true;
        });
    });
    srv.start();
    Context ctx;
    std::thread canceller([&] {
        firstSent.wait();  // the body has begun
        std::this_thread::sleep_for(100ms);  // and reached the client
        ctx.cancel();
    });

    const auto start = Clock::now();
    auto res = Client().exchange(ctx, {"GET", srv.url("/slow"), {}, ""});
    const auto took = Clock::now() - start;
    canceller.join();
    // Opened only after the exchange has ended, so the handler unblocks and the server can stop in
    // its destructor.
    gate.open();

    ASSERT_FALSE(res);
    EXPECT_TRUE(res.error().error.isCanceled());
    // Headers and the first bytes had already arrived, so the cancel lands in the Reading stage.
    EXPECT_EQ(res.error().stage, Stage::Reading);
    // Under 1 s, although the handler would have held the stream for up to 5 s.
    EXPECT_LT(took, 1s);
}

TEST(HttpClient, DeadlinesOfTheContextAndOfTheClientAreDeadlineErrors) {
    SilentServer silent;
    {
        const auto start = Clock::now();
        // A 50 ms deadline on the context, with no timeout set on the client.
        auto res = Client().send(Context().withTimeout(50ms), {"GET", silent.url("/"), {}, ""});
        ASSERT_FALSE(res);
        EXPECT_TRUE(res.error().isDeadlineExceeded()) << res.error().message();
        EXPECT_LT(Clock::now() - start, 1s);
    }
    {
        Options opts;
        // A client-wide 80 ms timeout, with a plain context.
        opts.timeout = 80ms;
        auto res = Client(opts).send(Context(), {"GET", silent.url("/"), {}, ""});
        ASSERT_FALSE(res);
        EXPECT_TRUE(res.error().isDeadlineExceeded());
        // A client timeout counts as a deadline, not as a cancellation.
        EXPECT_FALSE(res.error().isCanceled());
        EXPECT_NE(res.error().message().find("timed out after 80 ms"), std::string::npos) << res.error().message();
    }
}

TEST(HttpClient, AnEndedContextSendsNothing) {
    LoopbackServer srv;
    std::atomic<int> hits{0};
    // The handler only counts hits; it never needs to answer.
    srv.server().Get("/", [&](const httplib::Request&, httplib::Response&) { ++hits; });
    srv.start();
    Context ctx;
    ctx.cancel();

    auto res = Client().send(ctx, {"GET", srv.url("/"), {}, ""});

    ASSERT_FALSE(res);
    EXPECT_TRUE(res.error().isCanceled());
    // The server never saw a request, because the ended context stopped it before any connection.
    EXPECT_EQ(hits, 0);
}

TEST(HttpClient, RequestsThatCannotBeBuiltOrSentAreTold) {
    SilentServer silent;
    const int closedPort = [] {
        SilentServer s;
        return std::stoi(s.url().substr(std::string("http://127.0.0.1:").size()));
    }();
    struct Case {
        Request request;
        Stage stage;
        std::string fragment;
    };
    // The first three cases are rejected before anything is sent: a string that is not a URL, a
    // non-HTTP scheme, and a header value carrying CR LF. The last case connects to a closed port
    // and fails while sending.
    const Case cases[] = {
        {{"GET", "not a url", {}, ""}, Stage::Building, "invalid URL"},
        {{"GET", "file:///etc/passwd", {}, ""}, Stage::Building, "unsupported protocol scheme \"file\""},
        {{"GET", silent.url("/"), {{"X-Bad", "a\r\nInjected: 1"}}, ""}, Stage::Building, "invalid header \"X-Bad\""},
        {{"GET", "http://127.0.0.1:" + std::to_string(closedPort) + "/", {}, ""}, Stage::Sending, "http: GET \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.url);
        auto res = Client().exchange(Context(), c.request);
        ASSERT_FALSE(res);
        EXPECT_EQ(res.error().stage, c.stage);
        EXPECT_NE(res.error().error.message().find(c.fragment), std::string::npos) << res.error().error.message();
        // None of these failures may be reported as a cancellation.
        EXPECT_FALSE(res.error().error.isCanceled());
    }
}

TEST(HttpClient, RejectsAServerWhoseCertificateIsNotTrusted) {
    // The directory name includes the process id, so concurrent runs do not share key files.
    const auto dir = std::filesystem::temp_directory_path() / ("qv-http-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    // Creates a self-signed P-256 certificate whose CN and subjectAltName are 127.0.0.1. The host
    // name therefore matches, and only the lack of trust can fail the handshake.
    const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                             "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert +
                             " >/dev/null 2>&1";
    // Needs the openssl command on PATH; any nonzero exit fails the test here.
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::atomic<int> hits{0};
    {
        LoopbackServer srv(cert, key);
        srv.server().Get("/", [&](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("secret", "text/plain");
        });
        srv.start();

        auto res = Client().exchange(Context(), {"GET", srv.url("/"), {}, ""});

        ASSERT_FALSE(res);
        EXPECT_EQ(res.error().stage, Stage::Sending);
        // The failure comes while sending, and its message mentions the certificate.
        EXPECT_NE(res.error().error.message().find("certificate"), std::string::npos) << res.error().error.message();
    }
    // Checked after the server's scope has ended and its thread has been joined; the handler never
    // ran because the client refused the handshake.
    EXPECT_EQ(hits, 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv::http
