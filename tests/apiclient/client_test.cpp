#include "apiclient/client.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "apiclient/service_name.h"
#include "apiclient/wire.h"
#include "product/metadata.h"
#include "product/service_addresses.h"
#include "loopback_server.h"

namespace qv::apiclient {
namespace {

using namespace std::chrono_literals;
using qv::testing::LoopbackServer;
using qv::testing::SilentServer;
using ::testing::HasSubstr;
using ::testing::Not;

struct Seen {
    std::string method, path, body;
    httplib::Headers headers;

    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

// A service whose answers the test scripts: `answer` gets the request number
// (0, 1, …) and fills the response; every request is recorded.
class ScriptedService {
public:
    using Answer = std::function<void(int, const httplib::Request&, httplib::Response&)>;

    explicit ScriptedService(Answer answer) : answer_(std::move(answer)) {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            int n = 0;
            {
                std::lock_guard lock(mu_);
                n = static_cast<int>(seen_.size());
                seen_.push_back({req.method, req.path, req.body, req.headers});
            }
            answer_(n, req, res);
        };
        srv_.server().Get(".*", handler);
        srv_.server().Post(".*", handler);
        srv_.start();
    }

    Client client() const { return New(srv_.url(), "qv_live_secret"); }
    std::vector<Seen> seen() const {
        std::lock_guard lock(mu_);
        return seen_;
    }

private:
    Answer answer_;
    mutable std::mutex mu_;
    std::vector<Seen> seen_;
    LoopbackServer srv_;
};

ScriptedService::Answer always(int status, std::string body) {
    return [=](int, const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
    };
}

// Answers a batch with one result per address sent, echoing it as "input".
void echoBatch(const httplib::Request& req, httplib::Response& res) {
    const auto macs = nlohmann::json::parse(req.body).at("macs");
    nlohmann::json results = nlohmann::json::array();
    for (const auto& mac : macs) results.push_back({{"input", mac}, {"mac", mac}});
    res.set_content(nlohmann::json{{"results", results}}.dump(), "application/json");
}

std::vector<std::string> macList(int n) {
    std::vector<std::string> macs;
    for (int i = 0; i < n; ++i) macs.push_back(fmt::format("02:00:00:00:{:02x}:{:02x}", i / 256, i % 256));
    return macs;
}

TEST(ApiClient, NewUsesTheBuiltInServiceAndTheTwentySecondTimeout) {
    const auto c = New("", "k");
    EXPECT_EQ(c.BaseURL, "https://api.quorvalan.com");
    EXPECT_EQ(c.HTTPClient.options().timeout, 20s);
    EXPECT_EQ(New("http://127.0.0.1:1/", "k").BaseURL, "http://127.0.0.1:1/");  // kept as given
    EXPECT_EQ(userAgent(), fmt::format("quorvalan-scanner/{} (+https://quorvalan.com/downloads)", product::kAppVersion));
    EXPECT_TRUE(c.HasKey());
    EXPECT_FALSE(New("", "").HasKey());
}

TEST(ApiClient, ServiceNameSaysWhichServiceAnswers) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "quorvalan.com"},
        {"https://api.quorvalan.com", "quorvalan.com"},
        {" HTTPS://API.quorvalan.com// ", "quorvalan.com"},
        {"https://lookup.example.com", "lookup.example.com"},
        {"https://lookup.example.com:8443/api", "lookup.example.com:8443"},
        {"http://127.0.0.1:8787", "127.0.0.1:8787"},
        {"http://[::1]:8787/", "[::1]:8787"},
        {"https://user:secret@lookup.example.com", "lookup.example.com"},  // a password never shows
        {"lookup.example.com", "lookup.example.com"},
    };
    for (const auto& [base, name] : cases) EXPECT_EQ(serviceName(base), name) << base;
    EXPECT_TRUE(isBuiltInService("https://api.quorvalan.com/"));
    EXPECT_FALSE(isBuiltInService("https://api.quorvalan.com.example.net"));
    EXPECT_FALSE(isBuiltInService("http://127.0.0.1:8787"));
}

TEST(ApiClient, LookupSendsTheHeadersAndDecodesEveryField) {
    ScriptedService service(always(200, R"({
        "input": "AA-BB-CC-00-11-22", "mac": "aa:bb:cc:00:11:22", "valid": true, "registered": true,
        "oui": "AABBCC", "matched_prefix": "AA:BB:CC", "organization": null, "country": "",
        "explanation": "Registered block.", "registry": {"source": "ieee"},
        "device": {"category": "smartphone", "confidence": "high", "extra": 1},
        "virtualization": {"detected": true, "platform": "KVM"},
        "special_use": {"detected": false, "name": null},
        "randomization": {"confidence": "likely"}, "vendor": {"slug": "acme"},
        "local_vendor_derivation": {"detected": true, "organization": "Acme", "confidence": "low"},
        "some_future_key": [1, 2, 3]
    })"));

    auto r = service.client().Lookup(Context(), "aa:bb:cc:00:11:22");

    ASSERT_TRUE(r) << r.error().message();
    const auto seen = service.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/v1/mac/aa:bb:cc:00:11:22");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer qv_live_secret");
    EXPECT_EQ(seen[0].header("User-Agent"), userAgent());
    EXPECT_FALSE(seen[0].headers.count("Content-Type"));  // no body, no type

    EXPECT_EQ(r->Input, "AA-BB-CC-00-11-22");
    EXPECT_EQ(r->MAC, "aa:bb:cc:00:11:22");
    EXPECT_TRUE(r->Valid);
    EXPECT_TRUE(r->Registered);
    EXPECT_EQ(r->OUI, "AABBCC");
    EXPECT_EQ(r->MatchedPrefix, "AA:BB:CC");
    EXPECT_EQ(r->Organization, std::nullopt);       // null
    EXPECT_EQ(r->Country, std::optional<std::string>(""));  // present but empty
    EXPECT_EQ(r->BlockType, std::nullopt);          // absent
    EXPECT_EQ(r->Explanation, "Registered block.");
    ASSERT_TRUE(r->Registry);
    EXPECT_EQ(r->Registry->Source, "ieee");
    EXPECT_EQ(r->Device.Category, "smartphone");
    EXPECT_EQ(r->Device.Confidence, "high");
    EXPECT_TRUE(r->Virtualization.Detected);
    EXPECT_EQ(r->Virtualization.Platform, "KVM");
    EXPECT_FALSE(r->SpecialUse.Detected);
    EXPECT_EQ(r->SpecialUse.Name, std::nullopt);
    EXPECT_EQ(r->Randomization.Confidence, "likely");
    ASSERT_TRUE(r->Vendor);
    EXPECT_EQ(r->Vendor->Slug, "acme");
    EXPECT_TRUE(r->LocalVendorDerivation.Detected);
    EXPECT_EQ(r->LocalVendorDerivation.Organization, "Acme");
    EXPECT_EQ(r->LocalVendorDerivation.Confidence, "low");
    EXPECT_EQ(r->Error, std::nullopt);
}

TEST(ApiClient, LookupKeepsTheMacInOnePathSegment) {
    ScriptedService service(always(200, "{}"));
    for (const char* mac : {"AA-BB-CC-00-11-22", "aabb.cc00.1122"}) {
        EXPECT_TRUE(service.client().Lookup(Context(), mac));
    }
    EXPECT_TRUE(service.client().Lookup(Context(), "aa/../../admin?x=1#y"));
    const auto seen = service.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].path, "/v1/mac/AA-BB-CC-00-11-22");
    EXPECT_EQ(seen[1].path, "/v1/mac/aabb.cc00.1122");
    EXPECT_EQ(seen[2].path, "/v1/mac/aa/../../admin?x=1#y");  // decoded by the server, but one segment on the wire
}

TEST(ApiClient, LookupBatchSendsChunksOfAHundredInOrder) {
    struct Case {
        int macs;
        std::vector<std::size_t> chunkSizes;
    };
    for (const auto& c : {Case{0, {}}, Case{100, {100}}, Case{101, {100, 1}}, Case{250, {100, 100, 50}}}) {
        SCOPED_TRACE(c.macs);
        ScriptedService service([](int, const httplib::Request& req, httplib::Response& res) { echoBatch(req, res); });
        const auto macs = macList(c.macs);

        auto batch = service.client().LookupBatch(Context(), macs);

        EXPECT_FALSE(batch.Err);
        ASSERT_EQ(batch.Results.size(), macs.size());
        for (std::size_t i = 0; i < macs.size(); ++i) EXPECT_EQ(batch.Results[i].Input, macs[i]);
        const auto seen = service.seen();
        ASSERT_EQ(seen.size(), c.chunkSizes.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].method, "POST");
            EXPECT_EQ(seen[i].path, "/v1/mac/batch");
            EXPECT_EQ(seen[i].header("Content-Type"), "application/json");
            EXPECT_EQ(nlohmann::json::parse(seen[i].body).at("macs").size(), c.chunkSizes[i]);
        }
    }
}

TEST(ApiClient, LookupBatchBodyIsCompactJson) {
    ScriptedService service([](int, const httplib::Request& req, httplib::Response& res) { echoBatch(req, res); });
    EXPECT_FALSE(service.client().LookupBatch(Context(), {"aa:bb:cc:00:11:22", "<x>"}).Err);
    EXPECT_EQ(service.seen().at(0).body, R"({"macs":["aa:bb:cc:00:11:22","\u003cx\u003e"]})");
}

TEST(ApiClient, LookupBatchStopsAtTheFirstFailingChunk) {
    ScriptedService service([](int n, const httplib::Request& req, httplib::Response& res) {
        if (n == 1) {
            res.status = 503;
            res.set_content(R"({"error":"try later"})", "application/json");
        } else {
            echoBatch(req, res);
        }
    });
    const auto macs = macList(250);

    auto batch = service.client().LookupBatch(Context(), macs);

    ASSERT_TRUE(batch.Err);
    EXPECT_EQ(batch.Err->message(), "apiclient: try later (HTTP 503)");
    ASSERT_EQ(batch.Results.size(), 100u);
    EXPECT_EQ(batch.Results.back().Input, macs[99]);
    EXPECT_EQ(service.seen().size(), 2u);  // the third chunk was never sent
}

TEST(ApiClient, AnswersOtherThan200AreFailures) {
    struct Case {
        int status;
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {401, R"({"error":"invalid API key","request_id":"req-7f3a"})", "apiclient: invalid API key (HTTP 401)"},
        {500, "<html>Internal Server Error</html>", "apiclient: {service} API error (HTTP 500)"},
        {500, R"({"message":"boom"})", "apiclient: {service} API error (HTTP 500)"},
        {429, R"({"error":""})", "apiclient: {service} API error (HTTP 429)"},
        {201, R"({"mac":"aa:bb:cc:00:11:22"})", "apiclient: {service} API error (HTTP 201)"},
        {204, "", "apiclient: {service} API error (HTTP 204)"},
        // A text that could break or forge a log line, or steer a terminal, is quoted.
        {400, R"({"error":"bad\r\n2026/01/01 forged line"})", R"(apiclient: "bad\r\n2026/01/01 forged line" (HTTP 400))"},
        {400, R"({"error":"\u001b[2Jcleared"})", R"(apiclient: "\x1b[2Jcleared" (HTTP 400))"},
        {400, R"({"error":"Adresse ungültig"})", "apiclient: Adresse ungültig (HTTP 400)"},
        {500, std::string(100000, '[') , "apiclient: {service} API error (HTTP 500)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ScriptedService service(always(c.status, c.body));
        auto client = service.client();
        // The fallback names the service that answered: here, the loopback one.
        std::string message = c.message;
        if (const auto at = message.find("{service}"); at != std::string::npos) {
            message.replace(at, 9, serviceName(client.BaseURL));
        }

        auto one = client.Lookup(Context(), "aa:bb:cc:00:11:22");
        ASSERT_FALSE(one);
        EXPECT_EQ(one.error().message(), message);
        EXPECT_THAT(one.error().message(), Not(HasSubstr("req-7f3a")));

        auto extracted = client.ExtractText(Context(), "x");
        ASSERT_FALSE(extracted);
        EXPECT_EQ(extracted.error().message(), message);
        EXPECT_EQ(client.LookupBatch(Context(), {"aa:bb:cc:00:11:22"}).Err->message(), message);
    }
}

TEST(ApiClient, SuccessBodiesThatAreNotTheExpectedJson) {
    {
        ScriptedService service(always(200, "{\"results\": [{\"mac\": \"aa\"},"));
        auto r = service.client().ExtractText(Context(), "x");
        ASSERT_FALSE(r);
        EXPECT_THAT(r.error().message(), ::testing::StartsWith("apiclient: parsing response: parse error"));
    }
    {
        ScriptedService service(always(200, R"({"valid": "yes"})"));
        auto r = service.client().Lookup(Context(), "aa");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "apiclient: parsing response: \"valid\" is not a boolean");
    }
    {
        ScriptedService service(always(200, R"({"count": 0})"));
        auto r = service.client().ExtractText(Context(), "x");
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_TRUE(r->empty());  // no "results": nothing found
    }
}

// A nested member of the wrong type is an error, never an empty value that
// would read as "nothing known"; null counts as absent at every level.
TEST(ApiClient, NestedMembersOfTheWrongTypeAreErrors) {
    const struct {
        const char* body;
        const char* error;  // nullptr: decodes
    } cases[] = {
        {R"({"device": {"category": 5}})", "\"category\" is not a string"},
        {R"({"device": {"confidence": ["high"]}})", "\"confidence\" is not a string"},
        {R"({"device": "phone"})", "\"device\" is not an object"},
        {R"({"registry": {"source": {}}})", "\"source\" is not a string"},
        {R"({"virtualization": {"detected": "yes"}})", "\"detected\" is not a boolean"},
        {R"({"virtualization": {"platform": 1}})", "\"platform\" is not a string"},
        {R"({"special_use": {"name": false}})", "\"name\" is not a string"},
        {R"({"special_use": {"detected": 1}})", "\"detected\" is not a boolean"},
        {R"({"randomization": {"confidence": 0.5}})", "\"confidence\" is not a string"},
        {R"({"vendor": {"slug": true}})", "\"slug\" is not a string"},
        {R"({"local_vendor_derivation": {"organization": 7}})", "\"organization\" is not a string"},
        {R"({"local_vendor_derivation": {"detected": "no"}})", "\"detected\" is not a boolean"},
        {R"({"device": {"category": null}, "registry": null})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto one = decodeResult(c.body);
        const auto batch = decodeResults(std::string(R"({"results": [{}, )") + c.body + "]}");
        if (!c.error) {
            ASSERT_TRUE(one) << one.error().message();
            EXPECT_TRUE(one->Device.Category.empty());
            EXPECT_FALSE(one->Registry);
            EXPECT_TRUE(batch);
            continue;
        }
        ASSERT_FALSE(one);
        EXPECT_EQ(one.error().message(), c.error);
        ASSERT_FALSE(batch);
        EXPECT_EQ(batch.error().message(), c.error);
    }
}

TEST(ApiClient, ADeeplyNestedAnswerFailsFastAndSmall) {
    // 16 MiB of brackets would take over a gigabyte as a document.
    ScriptedService service(always(200, std::string((16u << 20) - 1, '[')));
    auto r = service.client().ExtractText(Context(), "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "apiclient: parsing response: the answer nests deeper than 8 levels");

    ScriptedService fits(always(200, R"({"results":[{"device":{"category":"phone"},"x":[[[[1]]]]}]})"));
    auto ok = fits.client().ExtractText(Context(), "x");
    ASSERT_TRUE(ok) << ok.error().message();
    EXPECT_EQ(ok->at(0).Device.Category, "phone");
}

TEST(ApiClient, TheKeyNeverTravelsInTheClearBeyondThisComputer) {
    for (const char* base : {"http://api.example.test", "HTTP://api.example.test/v", "http://user@10.0.0.5:8787",
                             "http://127.attacker.example", "http://[fe80::1]:80", "http://localhost.example.test"}) {
        SCOPED_TRACE(base);
        auto client = New(base, "k");
        const auto expectRefusal = [](const qv::Error& e) {
            EXPECT_THAT(e.message(), ::testing::StartsWith("apiclient: the API key is not sent over plain http to \""));
            EXPECT_THAT(e.message(), HasSubstr("use an https:// base URL"));
        };
        auto one = client.Lookup(Context(), "aa");
        ASSERT_FALSE(one);
        expectRefusal(one.error());
        expectRefusal(*client.LookupBatch(Context(), {"aa"}).Err);
        auto text = client.ExtractText(Context(), "x");
        ASSERT_FALSE(text);
        expectRefusal(text.error());
    }
    // Loopback over http is this computer: the request goes out (and here
    // finds nothing listening).
    for (const char* base : {"http://127.0.0.1:9", "http://LOCALHOST:9", "http://[::1]:9", "http://127.8.9.10:9"}) {
        auto r = New(base, "k").Lookup(Context(), "aa");
        ASSERT_FALSE(r);
        EXPECT_THAT(r.error().message(), ::testing::StartsWith("apiclient: request failed")) << base;
    }
}

TEST(ApiClient, ExtractTextPostsTheTextAndReturnsEveryResult) {
    ScriptedService service(always(200, R"({"results": [
        {"input": "AA:BB:CC:00:11:22", "mac": "aa:bb:cc:00:11:22", "organization": "Acme"},
        {"input": "zz", "error": "invalid MAC address"}]})"));

    auto r = service.client().ExtractText(Context(), "arp -a\n? (10.0.0.1) at AA:BB:CC:00:11:22 & more");

    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[0].Organization, "Acme");
    EXPECT_EQ((*r)[1].Error, "invalid MAC address");  // a per-item failure is not a call failure
    const auto seen = service.seen().at(0);
    EXPECT_EQ(seen.path, "/v1/mac/extract");
    EXPECT_EQ(seen.body, R"({"text":"arp -a\n? (10.0.0.1) at AA:BB:CC:00:11:22 \u0026 more"})");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
}

TEST(ApiClient, TransportFailuresKeepTheirCause) {
    SilentServer silent;
    auto client = New(silent.url(), "k");
    {
        auto r = client.Lookup(Context().withTimeout(50ms), "aa");
        ASSERT_FALSE(r);
        EXPECT_THAT(r.error().message(), ::testing::StartsWith("apiclient: request failed: http: GET"));
        EXPECT_TRUE(r.error().isDeadlineExceeded());
    }
    {
        Context ctx;
        std::thread canceller([&] {
            std::this_thread::sleep_for(50ms);
            ctx.cancel();
        });
        auto r = client.LookupBatch(ctx, macList(3));
        canceller.join();
        ASSERT_TRUE(r.Err);
        EXPECT_TRUE(r.Err->isCanceled());
        EXPECT_TRUE(r.Results.empty());
    }
    {
        http::Options quick;
        quick.timeout = 80ms;
        client.HTTPClient = http::Client(quick);
        auto r = client.ExtractText(Context(), "x");
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().isDeadlineExceeded());
        EXPECT_THAT(r.error().message(), HasSubstr("timed out after 80 ms"));
    }
}

TEST(ApiClient, ABodyOverTheBoundIsAReadingError) {
    ScriptedService service(always(200, std::string(4096, ' ') + "{}"));
    auto client = service.client();
    http::Options small;
    small.maxBodyBytes = 1024;
    client.HTTPClient = http::Client(small);

    auto r = client.Lookup(Context(), "aa");

    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().message(), ::testing::StartsWith("apiclient: reading response: http: GET"));
    EXPECT_THAT(r.error().message(), HasSubstr("exceeds 1024 bytes"));
}

TEST(ApiClient, ABaseUrlThatCannotBeUsedIsReportedUnchanged) {
    for (const char* base : {"::not a url", "ftp://127.0.0.1"}) {
        auto r = New(base, "k").Lookup(Context(), "aa");
        ASSERT_FALSE(r);
        EXPECT_THAT(r.error().message(), ::testing::StartsWith("http: GET \""));
    }
}

}  // namespace
}  // namespace qv::apiclient
