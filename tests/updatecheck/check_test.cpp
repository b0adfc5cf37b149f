/*
 * Tests Check against a loopback HTTP server. Check asks the base URL's /v1/app/version path and
 * decodes the version and download address from a JSON object. Any status but 200, a non-object
 * body or a mistyped field becomes an error prefixed updatecheck. Transport errors, such as a
 * passed deadline, come back with their own http prefix.
 */
#include "updatecheck/check.h"

#include <chrono>

#include <gtest/gtest.h>

#include "loopback_server.h"

namespace qv::updatecheck {
namespace {

using namespace std::chrono_literals;

TEST(Check, AsksTheGivenBaseURLAndDecodesTheAnswer) {
    testing::LoopbackServer service;
    httplib::Headers seen;
    service.server().Get("/v1/app/version", [&](const httplib::Request& request, httplib::Response& response) {
        // The headers are kept so the test can show that the request carries neither authorization
        // nor a user agent.
        seen = request.headers;
        // The extra field x is ignored by the decoding.
        response.set_content(R"({"latest_version":"1.2.0-beta","download_url":"https://example.test/d","x":[1]})",
                             "application/json");
    });
    service.start();

    auto result = Check(Context(), service.url());
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->LatestVersion, "1.2.0-beta");
    EXPECT_EQ(result->DownloadURL, "https://example.test/d");
    EXPECT_EQ(seen.count("Authorization"), 0u);
    EXPECT_EQ(seen.count("User-Agent"), 0u);
}

TEST(Check, FailsOnEveryStatusButOKAndOnBadAnswers) {
    const struct {
        const char* name;
        int status;
        const char* body;
        const char* error;
    } cases[] = {
        {"notModified", 304, "", "updatecheck: unexpected status 304"},
        {"serverError", 500, "{}", "updatecheck: unexpected status 500"},
        {"noContent", 204, "", "updatecheck: unexpected status 204"},
        {"array", 200, "[1]", "updatecheck: the answer is not a JSON object"},
        {"truncated", 200, "{\"latest_version\":", "updatecheck: the answer is not a JSON object"},
        {"number", 200, "{\"latest_version\":2}", "updatecheck: \"latest_version\" is not a text"},
    };
    testing::LoopbackServer service;
    // Each case is its own base URL with a path, which the check extends.
    service.server().Get(R"(/(\w+)/v1/app/version)", [&](const httplib::Request& request, httplib::Response& response) {
        // The handler finds the case named by the captured segment and sets that case's status and
        // body.
        for (const auto& c : cases) {
            if (request.matches[1] != c.name) continue;
            response.status = c.status;
            response.set_content(c.body, "application/json");
        }
    });
    service.start();
    for (const auto& c : cases) {
        auto result = Check(Context(), service.url(std::string("/") + c.name));
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().message(), c.error);
    }
    // A null version decodes without error, and an absent download address comes back empty.
    auto empty = decodeResult(R"({"latest_version":null})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->DownloadURL, "");
}

TEST(Check, TransportFailuresComeBackUnchanged) {
    // SilentServer never answers, so only the 200 ms deadline ends the request. The 3 s bound
    // shows the request ended soon after that deadline.
    testing::SilentServer silent;
    const Context ctx;
    const auto deadline = ctx.withTimeout(200ms);
    const auto start = std::chrono::steady_clock::now();
    auto result = Check(deadline, silent.url());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isDeadlineExceeded()) << result.error().message();
    EXPECT_TRUE(result.error().message().starts_with("http: ")) << result.error().message();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

}  // namespace
}  // namespace qv::updatecheck
