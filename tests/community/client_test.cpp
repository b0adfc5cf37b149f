/*
 * Runs the community client against a local HTTP server. Submit posts reports as a JSON signals
 * array, sends no Authorization header, and succeeds on 200 or 202. Any other status fails with a
 * message quoting at most 4096 body bytes, escaped. SubmitAndMark sends reports in posts of at
 * most 1000. It records each successful post's reports in the Store so Due no longer returns them,
 * and writes one timestamped log line for a failed post. SignalsService records every request and
 * answers with whatever status and body the test set last.
 */
#include "community/client.h"

#include <chrono>
#include <mutex>

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/client.h"
#include "loopback_server.h"
#include "settings/scratch_dir.h"

namespace qv::community {
namespace {

using namespace std::chrono_literals;

// A signals endpoint that answers with a status and body the test sets.
class SignalsService {
public:
    // The handler takes lock_ because the test thread reads the recorded requests and changes the
    // answer while the server may be handling a post.
    SignalsService() {
        server_.server().Post("/v1/community/device-signals",
                              [this](const httplib::Request& request, httplib::Response& response) {
                                  std::lock_guard guard(lock_);
                                  requests_.push_back(request);
                                  // When a decide_ function is set, it chooses the status and
                                  // status_ is ignored; the body still comes from answer().
                                  response.status = decide_ ? decide_() : status_;
                                  response.set_content(body_, "text/plain");
                              });
        server_.start();
    }
    void answer(int status, std::string body = "") {
        std::lock_guard guard(lock_);
        status_ = status;
        body_ = std::move(body);
    }
    // Decides each answer's status instead of answer().
    void onPost(std::function<int()> decide) {
        std::lock_guard guard(lock_);
        decide_ = std::move(decide);
    }
    // Returns a copy, so callers can inspect the requests after the lock is released.
    std::vector<httplib::Request> requests() {
        std::lock_guard guard(lock_);
        return requests_;
    }
    // Each call builds a fresh client pointed at this server's URL.
    Client client() { return NewClient(server_.url()); }

private:
    testing::LoopbackServer server_;
    std::mutex lock_;
    int status_ = 200;
    std::function<int()> decide_;
    std::string body_;
    std::vector<httplib::Request> requests_;
};

// The first two entries are identical, which shows that Submit sends every report as given without
// merging repeats.
const std::vector<Report> signals = {{"A8:BB:CC", "mobile", "api"}, {"A8:BB:CC", "mobile", "api"},
                                     {"00:1A:2B", "smart_device", "local_specific"}};

TEST(Submit, PostsTheSignalsAnonymously) {
    SignalsService service;
    service.answer(202);
    // An empty list succeeds without any request reaching the server.
    ASSERT_TRUE(service.client().Submit(Context(), {}));
    EXPECT_TRUE(service.requests().empty());

    auto sent = service.client().Submit(Context(), signals);
    ASSERT_TRUE(sent) << sent.error().message();
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Each signal's fields appear in the order oui, category, source.
    EXPECT_EQ(requests[0].body,
              R"({"signals":[{"oui":"A8:BB:CC","category":"mobile","source":"api"},)"
              R"({"oui":"A8:BB:CC","category":"mobile","source":"api"},)"
              R"({"oui":"00:1A:2B","category":"smart_device","source":"local_specific"}]})");
    EXPECT_EQ(requests[0].get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].get_header_value("User-Agent"), apiclient::userAgent());
    EXPECT_FALSE(requests[0].has_header("Authorization"));
}

// A 204 fails too, even though it is a 2xx status. The body is cut to its first 4096 bytes, so
// "tail" vanishes, and CR, LF and ESC appear as backslash escapes.
TEST(Submit, OtherStatusesFailWithTheFirstBytesOfTheBody) {
    SignalsService service;
    const struct {
        int status;
        std::string body, message;
    } cases[] = {
        {204, "", "community: unexpected status 204: \"\""},
        {500, "database down", "community: unexpected status 500: \"database down\""},
        {400, std::string(4096, 'a') + "tail", "community: unexpected status 400: \"" + std::string(4096, 'a') + "\""},
        // The body goes into a log line: it cannot end the line or steer a terminal.
        {502, "bad\r\n2026/01/01 00:00:00 forged\x1b[2J", R"(community: unexpected status 502: "bad\r\n2026/01/01 00:00:00 forged\x1b[2J")"},
    };
    for (const auto& c : cases) {
        service.answer(c.status, c.body);
        auto sent = service.client().Submit(Context(), signals);
        ASSERT_FALSE(sent) << c.status;
        EXPECT_EQ(sent.error().message(), c.message);
    }
}

TEST(Submit, TransportFailureKeepsItsCause) {
    testing::SilentServer silent;
    const auto start = std::chrono::steady_clock::now();
    // The 200 ms context timeout must end the wait. The error keeps its deadline-exceeded kind
    // beneath both the community prefix and the http prefix.
    auto sent = NewClient(silent.url()).Submit(Context().withTimeout(200ms), signals);
    ASSERT_FALSE(sent);
    EXPECT_TRUE(sent.error().message().starts_with("community: request failed: http: ")) << sent.error().message();
    EXPECT_TRUE(sent.error().isDeadlineExceeded());
    // The three-second bound means a client that ignored the context deadline would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(SubmitAndMark, MarksOnSuccessAndLogsOneLineOnFailure) {
    SignalsService service;
    settings::testing::ScratchDir dir;
    // Store keeps its send log in a preferences file in the scratch directory.
    Store store(settings::Preferences::Open(dir.path() / "p.json").value());
    std::vector<std::string> lines;
    const LogWriter log = [&lines](std::string_view line) { lines.emplace_back(line); };

    service.answer(500, "try later");
    SubmitAndMark(Context(), service.client(), store, signals, log);
    ASSERT_EQ(lines.size(), 1u);
    // "2026/12/15 13:04:05 community: report failed: …"
    EXPECT_EQ(lines[0].substr(4, 1) + lines[0].substr(7, 1) + lines[0].substr(10, 1) + lines[0].substr(13, 1), "// :");
    // Offset 19 skips the timestamp. The line nests Submit's error under "community: report
    // failed" and ends with a newline.
    EXPECT_EQ(lines[0].substr(19), " community: report failed: community: unexpected status 500: \"try later\"\n");
    // A failed post marks nothing, so every signal is still due, including the repeated one.
    EXPECT_EQ(store.Due(signals), signals);

    service.answer(200);
    SubmitAndMark(Context(), service.client(), store, signals, log);
    // A successful run writes no log line.
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_TRUE(store.Due(signals).empty());
}

TEST(SubmitAndMark, SendsLargeReportsInPostsUnderTheServiceCap) {
    SignalsService service;
    settings::testing::ScratchDir dir;
    Store store(settings::Preferences::Open(dir.path() / "p.json").value());
    std::vector<Report> many;
    // Each i gives a distinct prefix from i/256 and i%256 as hex bytes; for example, i = 300 gives
    // 00:01:2C.
    for (int i = 0; i < 2500; ++i) many.push_back({fmt::format("00:{:02X}:{:02X}", i / 256, i % 256), "computer", "api"});

    service.answer(202);
    // Any log line means a post failed, so the logger fails the test.
    SubmitAndMark(Context(), service.client(), store, many, [](std::string_view line) { ADD_FAILURE() << line; });
    const auto requests = service.requests();
    // 2500 reports go out as posts of 1000, 1000 and 500.
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& [request, count] : {std::pair{requests[0], 1000}, {requests[1], 1000}, {requests[2], 500}}) {
        EXPECT_EQ(nlohmann::json::parse(request.body)["signals"].size(), static_cast<std::size_t>(count));
    }
    EXPECT_TRUE(store.Due(many).empty());
}

TEST(SubmitAndMark, AFailedPostKeepsOnlyItsOwnAndLaterSignalsDue) {
    SignalsService service;
    settings::testing::ScratchDir dir;
    Store store(settings::Preferences::Open(dir.path() / "p.json").value());
    std::vector<Report> many;
    for (int i = 0; i < 1500; ++i) many.push_back({fmt::format("00:{:02X}:{:02X}", i / 256, i % 256), "mobile", "api"});
    int posts = 0;
    // The first post gets 202 and every later one gets 500.
    service.onPost([&posts] { return ++posts == 1 ? 202 : 500; });
    std::vector<std::string> lines;
    SubmitAndMark(Context(), service.client(), store, many, [&lines](std::string_view line) { lines.emplace_back(line); });
    // 1500 reports need two posts. The first marks its 1000 reports, and the failed second leaves
    // its 500 due and logs a single line.
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(lines.size(), 1u);
    const auto due = store.Due(many);
    EXPECT_EQ(due, std::vector<Report>(many.begin() + 1000, many.end()));
}

}  // namespace
}  // namespace qv::community
