// The service end to end over HTTP on a loopback port of this process.
#include "lookupd/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace qv::lookupd {
namespace {

using nlohmann::json;

// The first of the two keys Running's ring accepts; the failure cases change its last character or
// cut it short, so only an exact match may pass.
constexpr const char* kKey = "test-key-7f3a";

// Rate limits never refill while a test runs, however slow the machine.
ServiceConfig stoppedClock(ServiceConfig config) {
    // Captured once and returned by every call of the clock, so a bucket that empties stays empty
    // until the service is destroyed.
    const auto frozen = RateLimiter::Clock::now();
    config.now = [frozen] { return frozen; };
    return config;
}

// One running service with its own database and request log.
class Running {
public:
    // The ring text holds a '#' line and two keys, kKey and second-key, both used as valid below.
    // The config gives latest version, download URL and rateLimit, and the rate-limit test passes
    // 1.
    explicit Running(const std::filesystem::path& db, double rateLimit = 0, std::string tlsCert = {},
                     std::string tlsKey = {})
        : registry_(*vendordb::Registry::load(std::filesystem::path(QV_LOOKUPD_FIXTURES) / "ieee")),
          catalog_(*vendordb::Catalog::builtin()),
          keys_(*KeyRing::parse(fmt::format("# test\n{}\nsecond-key\n", kKey))),
          signals_(std::move(*SignalStore::open(db))),
          analyzer_(registry_, catalog_),
          service_(analyzer_, keys_, *signals_, stoppedClock({"1.2.0", "https://example.test/download", rateLimit})),
          log_(std::tmpfile()),
          server_(service_, {"127.0.0.1", 0, 8, 1 << 20, log_, std::move(tlsCert), std::move(tlsKey)}) {
        // Port 0 was asked for, so start() reports the port the system chose.
        port_ = *server_.start();
    }
    ~Running() {
        // The server stops before the log closes, so a request still finishing cannot write to a
        // closed file.
        server_.stop();
        std::fclose(log_);
    }

    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        // A 10 s read timeout makes a hung server fail the test instead of blocking it.
        c.set_read_timeout(10, 0);
        return c;
    }
    int port() const { return port_; }
    SignalStore& signals() { return *signals_; }
    std::string log() {
        // Flushing pushes buffered lines into the file, and rewinding reads it from the start;
        // tests stop the server first so every line is there.
        std::fflush(log_);
        std::rewind(log_);
        std::string text;
        char buffer[4096];
        while (const auto n = std::fread(buffer, 1, sizeof buffer, log_)) text.append(buffer, n);
        return text;
    }
    void stop() { server_.stop(); }

private:
    // Declaration order is construction order: analyzer_, service_ and server_ are built from the
    // members above them, so moving a field up would hand them objects not yet constructed.
    vendordb::Registry registry_;
    vendordb::Catalog catalog_;
    KeyRing keys_;
    std::unique_ptr<SignalStore> signals_;
    vendordb::Analyzer analyzer_;
    Service service_;
    std::FILE* log_;
    Server server_;
    int port_ = 0;
};

// Sends the key with the Bearer scheme; the failure cases show Basic is refused.
httplib::Headers withKey(const std::string& key = kKey) { return {{"Authorization", "Bearer " + key}}; }

std::filesystem::path freshDb(const char* name) {
    // Deletes any file left by an earlier run so each test starts with an empty store.
    const auto path = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove(path);
    return path;
}

// Sends raw bytes and returns whatever comes back before the server closes or 5 s pass.
std::string rawExchange(int port, const std::string& bytes) {
    // A bare socket can send bytes no HTTP client library would produce.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{5, 0};
    // The timeout bounds each recv, so reading ends after 5 s without data even if the server
    // keeps the connection open.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string reply;
    // On connect failure the reply stays empty. Inside, MSG_NOSIGNAL turns a write to a closed
    // connection into an error return instead of SIGPIPE, which would end the test process; the
    // result is ignored because the server may close before reading everything.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Closing the write side gives the server end of input right after the bytes, which a body
        // shorter than its Content-Length needs.
        shutdown(fd, SHUT_WR);
        char buffer[4096];
        // Stops when the server closes (0) or on timeout or error (-1).
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return reply;
}

TEST(Server, LookupAcceptsEveryInputForm) {
    Running service(freshDb("lookupd-server-forms.db"));
    auto client = service.client();
    // Colon, hyphen, groups of four hex digits, and bare notation each normalize to the same
    // colon-separated uppercase address.
    for (const char* form : {"f4:bd:9e:12:34:56", "F4-BD-9E-12-34-56", "f4bd.9e12.3456", "F4BD9E123456"}) {
        const auto res = client.Get(fmt::format("/v1/mac/{}", form), withKey());
        ASSERT_TRUE(res) << form;
        EXPECT_EQ(res->status, 200) << form;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
        // Each answer carries a 16-character request id.
        EXPECT_EQ(res->get_header_value("X-Request-Id").size(), 16u);
        const auto body = json::parse(res->body);
        // input echoes the text exactly as sent, case and separators included.
        EXPECT_EQ(body["input"], form);
        EXPECT_EQ(body["mac"], "F4:BD:9E:12:34:56");
        EXPECT_EQ(body["organization"], "Cisco Systems, Inc");
        EXPECT_EQ(body["block_type"], "MA-L");
        EXPECT_EQ(body["registry"]["source"], "IEEE");
    }
    // A string that is not an address is a result, not a failed request: it gets 200 with valid
    // false and a null error.
    const auto invalid = client.Get("/v1/mac/not-a-mac", withKey());
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->status, 200);
    EXPECT_EQ(json::parse(invalid->body)["valid"], false);
    EXPECT_TRUE(json::parse(invalid->body)["error"].is_null());
}

TEST(Server, BatchAnswersOneResultPerInputInOrder) {
    Running service(freshDb("lookupd-server-batch.db"));
    auto client = service.client();
    // Seven inputs: a 36-bit block, garbage, a locally administered address, a virtual-machine
    // prefix, broadcast, IPv4 multicast, and a repeat of the first.
    const json request = {{"macs", {"70:b3:d5:f2:f0:01", "garbage", "3a:11:22:33:44:55", "52:54:00:12:34:56",
                                    "ff:ff:ff:ff:ff:ff", "01:00:5e:00:00:fb", "70:b3:d5:f2:f0:01"}}};
    // The ring's second key is accepted as well.
    const auto res = client.Post("/v1/mac/batch", withKey("second-key"), request.dump(), "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const auto results = json::parse(res->body)["results"];
    ASSERT_EQ(results.size(), 7u);
    // Results line up with inputs by index, invalid ones included.
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i]["input"], request["macs"][i]);
    EXPECT_EQ(results[0]["block_type"], "MA-S");
    // Keeping the first 36 bits of 70:b3:d5:f2:f0:01, the nine hex digits 70B3D5F2F, and zeroing
    // the rest gives 70:B3:D5:F2:F0:00.
    EXPECT_EQ(results[0]["matched_prefix"], "70:B3:D5:F2:F0:00/36");
    EXPECT_EQ(results[1]["valid"], false);
    // First octet 0x3a has the locally administered bit 0x02 set, which the service rates as
    // likely randomized.
    EXPECT_EQ(results[2]["randomization"]["confidence"], "likely");
    // The 52:54:00 prefix is reported as a detected virtualization platform.
    EXPECT_EQ(results[3]["virtualization"], (json{{"detected", true}, {"platform", "QEMU/KVM"}}));
    EXPECT_EQ(results[4]["special_use"]["name"], "Broadcast");
    // 01:00:5e has the group bit 0x01 of the first octet set and is named as IPv4 multicast.
    EXPECT_EQ(results[5]["special_use"]["name"], "IPv4 multicast");
    // A repeated input gets a result equal in every field; it is neither dropped nor shortened.
    EXPECT_EQ(results[6], results[0]);

    // An empty list is allowed, and the exact body shows the JSON is written without spaces.
    const auto empty = client.Post("/v1/mac/batch", withKey(), R"({"macs": []})", "application/json");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->body, R"({"results":[]})");
}

TEST(Server, ExtractLooksUpEveryAddressInTheText) {
    Running service(freshDb("lookupd-server-extract.db"));
    // The three lines are a neighbour table entry, a lease line and a syslog line. Neither the
    // seven-group client id on line two nor the uppercase repeat on line three adds a result, so
    // results are distinct addresses in order of first appearance, compared without regard to
    // case.
    const std::string text =
        "192.168.1.1 dev eth0 lladdr f4:bd:9e:00:00:01 REACHABLE\n"
        "1765800000 3c:22:fb:12:34:56 192.168.1.50 iphone 01:3c:22:fb:12:34:56\n"
        "Dec 15 10:00:01 gw dhcpd[812]: DHCPACK on 192.168.1.50 to 3C:22:FB:12:34:56 (iPhone) via eth0\n";
    const auto res = service.client().Post("/v1/mac/extract", withKey(), json{{"text", text}}.dump(), "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const auto results = json::parse(res->body)["results"];
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["input"], "f4:bd:9e:00:00:01");
    EXPECT_EQ(results[1]["input"], "3c:22:fb:12:34:56");
    EXPECT_EQ(results[1]["organization"], "Apple, Inc.");
}

TEST(Server, FailuresAnswerJsonWithTheRequestId) {
    Running service(freshDb("lookupd-server-failures.db"));
    auto client = service.client();
    std::string many = R"({"macs": [)";
    // Builds 101 addresses, one above the cap of 100. The separator is empty only for i = 0, and
    // the last address is 00:00:00:00:00:64.
    for (int i = 0; i < 101; ++i) many += fmt::format("{}\"00:00:00:00:00:{:02x}\"", i ? "," : "", i);
    many += "]}";
    // 2^20 bytes of text plus the JSON wrapper is just over the 1 << 20 limit Running gives the
    // server, so it answers 413; its run of a's is also looked for in the log.
    const std::string tooLarge = R"({"text": ")" + std::string(1 << 20, 'a') + "\"}";
    // Each case names a request, the lambda that sends it and the expected status. The lambdas
    // capture client and bodies by reference, and all of them outlive the loop.
    const struct {
        const char* name;
        std::function<httplib::Result()> send;
        int status;
    } cases[] = {
        {"no key", [&] { return client.Get("/v1/mac/f4:bd:9e:00:00:01"); }, 401},
        {"wrong key", [&] { return client.Get("/v1/mac/f4:bd:9e:00:00:01", withKey("test-key-7f3b")); }, 401},
        {"key prefix", [&] { return client.Get("/v1/mac/f4:bd:9e:00:00:01", withKey("test-key")); }, 401},
        {"basic auth", [&] { return client.Get("/v1/mac/x", {{"Authorization", std::string("Basic ") + kKey}}); }, 401},
        {"batch no key", [&] { return client.Post("/v1/mac/batch", R"({"macs": []})", "application/json"); }, 401},
        {"bad JSON", [&] { return client.Post("/v1/mac/batch", withKey(), "{\"macs\": [", "application/json"); }, 400},
        {"wrong field", [&] { return client.Post("/v1/mac/extract", withKey(), R"({"txt": ""})", "application/json"); }, 400},
        {"101 MACs", [&] { return client.Post("/v1/mac/batch", withKey(), many, "application/json"); }, 400},
        {"too large", [&] { return client.Post("/v1/mac/extract", withKey(), tooLarge, "application/json"); }, 413},
        {"unknown path", [&] { return client.Get("/v2/mac/x", withKey()); }, 404},
        {"root", [&] { return client.Get("/"); }, 404},
        {"GET batch", [&] { return client.Get("/v1/mac/batch", withKey()); }, 405},
        {"POST lookup", [&] { return client.Post("/v1/mac/aa", withKey(), "{}", "application/json"); }, 405},
        {"DELETE version", [&] { return client.Delete("/v1/app/version"); }, 405},
        {"GET signals", [&] { return client.Get("/v1/community/device-signals"); }, 405},
    };
    // Whatever the status, a failure is a JSON object with a nonempty error and a request_id equal
    // to the X-Request-Id header; a 405 also names the allowed methods.
    for (const auto& c : cases) {
        const auto res = c.send();
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name << ": " << res->body;
        // Parsing with exceptions off yields a discarded value for bad JSON, so is_object fails
        // with the body shown instead of throwing.
        const auto body = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << c.name << ": " << res->body;
        EXPECT_TRUE(body["error"].is_string() && !body["error"].get<std::string>().empty()) << c.name;
        EXPECT_EQ(body["request_id"], res->get_header_value("X-Request-Id")) << c.name;
        if (c.status == 405) {
            EXPECT_FALSE(res->get_header_value("Allow").empty()) << c.name;
        }
    }
    // Sends the 101-address batch again to check its exact message, which adds one more log line.
    EXPECT_EQ(json::parse(client.Post("/v1/mac/batch", withKey(), many, "application/json")->body)["error"],
              "\"macs\" holds 101 addresses; at most 100 are allowed");

    // One line per request; neither the key nor a body ever reaches the log.
    // A line is written after its answer is sent: stopping waits for them all.
    service.stop();
    const auto log = service.log();
    EXPECT_NE(log.find("\"GET\" \"/v1/mac/f4:bd:9e:00:00:01\" 401"), std::string::npos) << log;
    EXPECT_NE(log.find("\"POST\" \"/v1/mac/extract\" 413"), std::string::npos) << log;
    // test-key matches kKey, the wrong key and the key prefix, so none of the Authorization values
    // sent may appear.
    EXPECT_EQ(log.find("test-key"), std::string::npos);
    // A run of a's could come only from the too-large body.
    EXPECT_EQ(log.find("aaaa"), std::string::npos);
    // The 15 cases plus the repeated batch make 16 lines.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(std::size(cases)) + 1);
}

TEST(Server, RateLimitPerKey) {
    // A rate of 1 with the frozen clock leaves each key one request for the whole test.
    Running service(freshDb("lookupd-server-rate.db"), 1);
    auto client = service.client();
    EXPECT_EQ(client.Get("/v1/mac/f4:bd:9e:00:00:01", withKey())->status, 200);
    const auto limited = client.Get("/v1/mac/f4:bd:9e:00:00:01", withKey());
    // The refusal is JSON with the request id too.
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(json::parse(limited->body)["request_id"], limited->get_header_value("X-Request-Id"));
    // The other key has a bucket of its own and still gets through.
    EXPECT_EQ(client.Get("/v1/mac/f4:bd:9e:00:00:01", withKey("second-key"))->status, 200);
}

TEST(Server, VersionAnnouncesItsFlags) {
    Running service(freshDb("lookupd-server-version.db"));
    // Sent without a key, because the version endpoint is public.
    const auto res = service.client().Get("/v1/app/version");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Both values come from the config Running passes to the service.
    EXPECT_EQ(res->body, R"({"latest_version":"1.2.0","download_url":"https://example.test/download"})");
}

TEST(Server, CommunitySignalsPersistAcrossARestart) {
    // Both services open the same file; the inner scope destroys the first before the second opens
    // it.
    const auto db = freshDb("lookupd-server-signals.db");
    {
        Running service(db);
        auto client = service.client();
        // Posted without a key. The third signal repeats the first with a lowercase prefix and is
        // the one rejected, since each prefix holds one count before the restart.
        const auto accepted = client.Post("/v1/community/device-signals", R"({"signals": [
            {"oui": "3C:22:FB", "category": "mobile", "source": "api"},
            {"oui": "F4:BD:9E", "category": "computer", "source": "local_generic"},
            {"oui": "3c:22:fb", "category": "mobile", "source": "api"}]})",
                                          "application/json");
        ASSERT_TRUE(accepted);
        EXPECT_EQ(accepted->status, 202);
        EXPECT_EQ(accepted->body, R"({"accepted":2,"rejected":1})");
        // Truncated JSON, a list with a number among valid signals, and signals given as a string
        // each get 400 for the whole body.
        for (const char* malformed : {"{", R"({"signals": [{"oui": "3C:22:FB", "category": "mobile", "source": "api"}, 7]})",
                                      R"({"signals": "3C:22:FB"})"}) {
            const auto res = client.Post("/v1/community/device-signals", malformed, "application/json");
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 400) << malformed;
        }
    }
    Running restarted(db);
    const auto res = restarted.client().Post("/v1/community/device-signals",
                                             R"({"signals": [{"oui": "3C:22:FB", "category": "mobile", "source": "api"}]})",
                                             "application/json");
    ASSERT_EQ(res->status, 202);
    // Rows come back in ascending prefix order, which the indices below rely on.
    const auto rows = restarted.signals().rows();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].oui, "3C:22:FB");
    EXPECT_EQ((*rows)[0].count, 2);  // one before the restart (the malformed bodies stored nothing), one after
    EXPECT_EQ((*rows)[1].oui, "F4:BD:9E");
    EXPECT_EQ((*rows)[1].count, 1);
}

TEST(Server, ServesHttpsWithTheGivenCertificate) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "lookupd-tls";
    std::filesystem::create_directories(dir);
    const auto cert = (dir / "cert.pem").string();
    const auto key = (dir / "key.pem").string();
    const auto made = std::system(fmt::format("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                                              "-nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
                                              "-keyout {} -out {} >/dev/null 2>&1",
                                              key, cert)
                                      .c_str());
    // Without openssl the test is skipped rather than failed.
    if (made != 0) GTEST_SKIP() << "openssl cannot make a test certificate";

    Running service(freshDb("lookupd-server-tls.db"), 0, cert, key);
    httplib::SSLClient client("127.0.0.1", service.port());
    // The self-signed certificate is its own authority, so it is the only trust anchor needed.
    client.set_ca_cert_path(cert.c_str());
    client.enable_server_certificate_verification(true);
    const auto res = client.Get("/v1/mac/f4:bd:9e:00:00:01", withKey());
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["organization"], "Cisco Systems, Inc");
    // Plain HTTP to the TLS port gets no answer in the clear.
    EXPECT_EQ(rawExchange(service.port(), "GET /v1/app/version HTTP/1.1\r\nHost: x\r\n\r\n").find("latest_version"),
              std::string::npos);

    // The same kind of options, but with a certificate path that does not exist; start() must fail
    // instead of serving.
    ServerOptions missing{"127.0.0.1", 0, 1, 1024, nullptr, (dir / "none.pem").string(), key};
    // A minimal service with an empty registry, one key and the default config, enough to
    // construct a server.
    vendordb::Registry registry;
    vendordb::Catalog catalog = *vendordb::Catalog::builtin();
    vendordb::Analyzer analyzer(registry, catalog);
    KeyRing keys = *KeyRing::parse("k");
    auto store = std::move(*SignalStore::open(dir / "s.db"));
    Service bare(analyzer, keys, *store, {});
    Server broken(bare, missing);
    EXPECT_FALSE(broken.start());
    // Removes the certificate, key and s.db together.
    std::filesystem::remove_all(dir);
}

TEST(Server, SurvivesHostileInput) {
    Running service(freshDb("lookupd-server-hostile.db"));
    const auto authorization = fmt::format("Authorization: Bearer {}\r\n", kKey);
    // 200,000 nested brackets stay under the body limit, so they reach the JSON parser.
    const std::string deep = std::string(200000, '[');
    // Besides a garbage line, the cases send a 20,000-byte header name, a 20,000-byte path, broken
    // percent escapes, a Content-Length beyond 64 bits, a body shorter than its Content-Length, a
    // chunk size of 2^60 - 1 with two bytes behind it, a truncated keyless signal post, and TRACE.
    const std::string requests[] = {
        "GARBAGE\r\n\r\n",
        "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03",  // a TLS hello
        "GET /v1/mac/aa HTTP/1.1\r\nHost: x\r\n" + std::string(20000, 'X') + ": y\r\n\r\n",
        "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /v1/mac/%00%0a%ff%zz HTTP/1.1\r\nHost: x\r\n" + authorization + "\r\n",
        "POST /v1/mac/batch HTTP/1.1\r\nHost: x\r\n" + authorization +
            fmt::format("Content-Length: {}\r\n\r\n{}", deep.size(), deep),
        "POST /v1/mac/batch HTTP/1.1\r\nHost: x\r\n" + authorization + "Content-Length: 99999999999999999999\r\n\r\n{",
        "POST /v1/mac/batch HTTP/1.1\r\nHost: x\r\n" + authorization + "Content-Length: 10\r\n\r\n{\"ma",
        "POST /v1/mac/extract HTTP/1.1\r\nHost: x\r\n" + authorization +
            "Transfer-Encoding: chunked\r\n\r\nfffffffffffffff\r\nab\r\n",
        "POST /v1/community/device-signals HTTP/1.1\r\nHost: x\r\nContent-Length: 14\r\n\r\n{\"signals\":[[",
        "TRACE / HTTP/1.1\r\nHost: x\r\n\r\n",
    };
    for (const auto& request : requests) {
        const auto reply = rawExchange(service.port(), request);
        // An empty reply is allowed, so closing the connection without an answer passes.
        if (!reply.empty()) {
            // Whatever the status, the body is our JSON: an error, or a lookup's "not valid".
            EXPECT_EQ(reply.rfind("HTTP/1.1 ", 0), 0u) << reply.substr(0, 200);
            // The percent-escape lookup can reach the handler and get a 200 with valid false,
            // hence the second form.
            EXPECT_TRUE(reply.find("\"request_id\"") != std::string::npos ||
                        reply.find("\"valid\":false") != std::string::npos)
                << reply.substr(0, 200);
        }
    }
    // The server must still answer a normal lookup afterwards.
    const auto res = service.client().Get("/v1/mac/f4:bd:9e:00:00:01", withKey());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The truncated signal post stored nothing.
    EXPECT_EQ(service.signals().rows()->size(), 0u);
}

}  // namespace
}  // namespace qv::lookupd

namespace qv::lookupd {
namespace {

TEST(Server, AnonymousSignalsAreJsonCappedAndRateLimitedPerAddress) {
    Running service(freshDb("lookupd-server-anonymous.db"));
    auto client = service.client();
    const std::string one = R"({"signals": [{"oui": "3C:22:FB", "category": "mobile", "source": "api"}]})";
    std::string many = R"({"signals": [)";
    // 1,001 copies of one signal, one above the cap of 1,000; the doubled braces are literal
    // braces for fmt.
    for (int i = 0; i < 1001; ++i) many += fmt::format(R"({}{{"oui": "3C:22:FB", "category": "mobile", "source": "api"}})", i ? "," : "");
    many += "]}";
    // Each case posts one body with the given Content-Type, and a foreign Origin header rides
    // along on all of them.
    const struct {
        const char* name;
        std::string body, type;
        int status;
    } cases[] = {
        {"text/plain", one, "text/plain", 415},
        {"form", one, "application/x-www-form-urlencoded", 415},
        {"json with charset", one, "Application/JSON; charset=utf-8", 202},
        {"1,001 signals", many, "application/json", 413},
    };
    for (const auto& c : cases) {
        // An Origin from another site does not stop the JSON case. Only the media type is refused,
        // matched without regard to case and with parameters such as charset ignored.
        const auto res = client.Post("/v1/community/device-signals", {{"Origin", "https://elsewhere.example"}}, c.body,
                                     c.type.c_str());
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name << ": " << res->body;
    }
    // Only the charset case stored its signal, so the prefix has count 1.
    EXPECT_EQ(service.signals().rows()->at(0).count, 1);

    // A burst of 10 posts per address (two used above), then 429 until it refills.
    int accepted = 0, limited = 0;
    // Nothing refills under the frozen clock, so twelve tries split into 10 - 2 = 8 accepted and 4
    // refused.
    for (int i = 0; i < 12; ++i) {
        const auto status = client.Post("/v1/community/device-signals", one, "application/json")->status;
        accepted += status == 202;
        limited += status == 429;
    }
    EXPECT_EQ(accepted, 8);
    EXPECT_EQ(limited, 4);
    service.stop();
    const auto log = service.log();
    // The limit is logged once when it is reached, not once per refusal.
    const std::string note = "note: community signal posts from \"127.0.0.1\" exceed 10 per minute";
    EXPECT_NE(log.find(note), std::string::npos) << log;
    // First and last match at the same place means the note is in the log once.
    EXPECT_EQ(log.find(note), log.rfind(note));
}

TEST(Server, ExtractionStopsAtAThousandAddresses) {
    Running service(freshDb("lookupd-server-extract-cap.db"));
    const auto macsText = [](int n) {
        std::string text;
        // Address i ends in i as two bytes, so all n addresses differ; for example, i = 300 gives
        // f4:bd:9e:00:01:2c, and 1001 addresses need only up to 03:e8.
        for (int i = 0; i < n; ++i) text += fmt::format("f4:bd:9e:00:{:02x}:{:02x}\n", i / 256, i % 256);
        return json{{"text", text}}.dump();
    };
    const auto fits = service.client().Post("/v1/mac/extract", withKey(), macsText(1000), "application/json");
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->status, 200);
    EXPECT_EQ(json::parse(fits->body)["results"].size(), 1000u);
    // One address more turns 200 into 413, with a message asking for the text in parts.
    const auto over = service.client().Post("/v1/mac/extract", withKey(), macsText(1001), "application/json");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 413);
    EXPECT_EQ(json::parse(over->body)["error"],
              "the text holds more than 1000 different MAC addresses; send it in parts");
}

TEST(Server, SpeaksHttpAsClientsExpect) {
    Running service(freshDb("lookupd-server-http.db"));
    const auto key = fmt::format("Authorization: Bearer {}\r\n", kKey);
    // A one-address batch body of 30 bytes, reused for the 100-continue and chunked cases.
    const std::string body = R"({"macs":["f4:bd:9e:00:00:01"]})";
    // HEAD must send Content-Length 73, the length of the version body, without the body. The
    // chunked case splits the 30-byte body into chunks of 5 and 0x19 = 25 bytes. The keyless post
    // declares 900,000 bytes but sends 1,000, so its 401 must come without the body being read.
    // 101 header fields get 431, and a 20,000-byte request line gets 414.
    const struct {
        const char* name;
        std::string request;
        // Each part is searched from where the previous one was found, so order matters.
        std::vector<std::string> expected;  // in order in the reply
    } cases[] = {
        {"HEAD has the length and no body", "HEAD /v1/app/version HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         {"HTTP/1.1 200 OK", "Content-Length: 73"}},
        {"100-continue before the body",
         "POST /v1/mac/batch HTTP/1.1\r\nHost: x\r\n" + key + "Expect: 100-continue\r\nContent-Type: application/json\r\n" +
             fmt::format("Content-Length: {}\r\nConnection: close\r\n\r\n{}", body.size(), body),
         {"HTTP/1.1 100 Continue", "HTTP/1.1 200 OK", "Cisco"}},
        {"chunked within the limit",
         "POST /v1/mac/batch HTTP/1.1\r\nHost: x\r\n" + key + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
             fmt::format("5\r\n{}\r\n{:x}\r\n{}\r\n0\r\n\r\n", body.substr(0, 5), body.size() - 5, body.substr(5)),
         {"HTTP/1.1 200 OK", "Cisco"}},
        {"two requests on one connection",
         "GET /v1/app/version HTTP/1.1\r\nHost: x\r\n\r\nGET /v1/mac/f4:bd:9e:00:00:01 HTTP/1.1\r\nHost: x\r\n" + key +
             "Connection: close\r\n\r\n",
         {"HTTP/1.1 200 OK", "latest_version", "HTTP/1.1 200 OK", "Cisco"}},
        {"no key, body never read",
         "POST /v1/mac/batch HTTP/1.1\r\nHost: x\r\nContent-Length: 900000\r\n\r\n" + std::string(1000, '['),
         {"HTTP/1.1 401 Unauthorized", "Connection: close", "missing or invalid API key"}},
        {"101 header fields", "GET /v1/app/version HTTP/1.1\r\n" + [] {
             // Builds 101 fields named X-0 to X-100.
             std::string h;
             for (int i = 0; i < 101; ++i) h += fmt::format("X-{}: y\r\n", i);
             return h;
         }() + "\r\n",
         {"HTTP/1.1 431", "request headers too large"}},
        {"long request line", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n", {"HTTP/1.1 414", "request URI too long"}},
    };
    for (const auto& c : cases) {
        const auto reply = rawExchange(service.port(), c.request);
        std::size_t at = 0;
        for (const auto& part : c.expected) {
            at = reply.find(part, at);
            ASSERT_NE(at, std::string::npos) << c.name << ": no " << part << " in\n" << reply.substr(0, 600);
        }
        // After a HEAD the reply must end right after the headers, with no body.
        if (c.request.starts_with("HEAD")) {
            EXPECT_TRUE(reply.ends_with("\r\n\r\n")) << reply;
        }
    }
}

}  // namespace
}  // namespace qv::lookupd
