// Runs inside the LAN lab's scanner namespace (tests/lab): every packet here
// stays in the lab. Expectations come from the lab's truth file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/context.h"
#include "discover/hostname.h"
#include "discover/mdns.h"
#include "discover/ssdp.h"

namespace qv::discover {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Row = std::vector<std::string>;

nlohmann::json truth() {
    const char* path = std::getenv("QV_LAB_TRUTH");
    if (path == nullptr) return nullptr;
    std::ifstream file(path);
    return nlohmann::json::parse(file, nullptr, false);
}

#define REQUIRE_LAB(t)                                                           \
    const auto t = truth();                                                      \
    if (!t.is_object()) GTEST_SKIP() << "not in the lab (QV_LAB_TRUTH unset)";

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Cancels `ctx` after `delay` on a thread of its own.
std::jthread cancelAfter(const Context& ctx, std::chrono::milliseconds delay) {
    return std::jthread([ctx, delay] {
        ctx.waitFor(delay);  // returns early when the test ends the context itself
        ctx.cancel();
    });
}

// Upper bounds are orders of magnitude that tell a wait that ended from one
// that did not (a loaded test machine can be a few hundred ms late); the
// lower bounds are exact, since nothing ends early by being slow.
constexpr auto kLate = 700ms;

std::vector<Row> sorted(std::vector<Row> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ------------------------------------------------------------ reverse DNS

TEST(LabPTR, SixteenThreadsNameTheNamedHostsAndNoOthers) {
    REQUIRE_LAB(t);
    std::vector<std::pair<std::string, std::string>> cases;  // IP, expected name
    for (const auto& h : t["hosts"]) cases.emplace_back(h["ip"], h["name"].is_string() ? h["name"] : "");
    for (const auto& ip : t["absent"]) cases.emplace_back(ip, "");

    std::vector<std::string> names(cases.size());
    std::vector<std::chrono::milliseconds> took(cases.size());
    std::atomic<std::size_t> next{0};
    const Context ctx;
    {
        std::vector<std::jthread> workers;
        for (int i = 0; i < 16; ++i) {
            workers.emplace_back([&] {
                for (std::size_t k; (k = next++) < cases.size();) {
                    const auto start = Clock::now();
                    names[k] = lookupPTRName(ctx, *Ipv4::parse(cases[k].first), 300ms);
                    took[k] = since(start);
                }
            });
        }
    }
    for (std::size_t k = 0; k < cases.size(); ++k) {
        EXPECT_EQ(names[k], cases[k].second) << cases[k].first;
        EXPECT_LT(took[k], 300ms + kLate) << cases[k].first;
    }
}

TEST(LabPTR, EndedContextAnswersAtOnce) {
    REQUIRE_LAB(t);
    const Context ctx;
    ctx.cancel();
    const auto start = Clock::now();
    EXPECT_EQ(lookupPTRName(ctx, *Ipv4::parse(t["gateway"].get<std::string>()), 300ms), "");
    EXPECT_LT(since(start), 200ms);  // well before the 300 ms the lookup would wait
}

// Run through silent_dns.sh, whose name server never answers.
TEST(SilentDNS, TimeoutCancellationAndDeadlineEachEndTheLookup) {
    REQUIRE_LAB(t);
    const auto named = *Ipv4::parse(t["gateway"].get<std::string>());
    struct Case {
        const char* what;
        std::chrono::milliseconds cancelAt, deadline, atLeast, atMost;
    };
    const Case cases[] = {
        // The two early ends must come before the 300 ms timeout would.
        {"timeout", 10s, 10s, 290ms, 300ms + kLate},
        {"cancelled at 50 ms", 50ms, 10s, 45ms, 250ms},
        {"context deadline at 100 ms", 10s, 100ms, 95ms, 250ms},
    };
    for (const auto& c : cases) {
        // The start comes first: the deadline and the canceller count from then on.
        const auto start = Clock::now();
        const auto ctx = Context().withTimeout(c.deadline);
        const auto canceller = cancelAfter(ctx, c.cancelAt);
        EXPECT_EQ(lookupPTRName(ctx, named, 300ms), "") << c.what;
        const auto elapsed = since(start);
        EXPECT_GE(elapsed, c.atLeast) << c.what;
        EXPECT_LE(elapsed, c.atMost) << c.what;
        ctx.cancel();
    }
}

// ------------------------------------------------------------------- mDNS

std::vector<Row> expectedMDNS(const nlohmann::json& t, bool includeLate) {
    std::vector<Row> rows;
    for (const auto& h : t["hosts"]) {
        for (const auto& s : h["mdns"]) {
            const auto type = s["type"].get<std::string>();
            if (std::find(mdnsServiceTypes.begin(), mdnsServiceTypes.end(), type) == mdnsServiceTypes.end()) continue;
            if (!includeLate && s["delay"].get<double>() > 0) continue;
            std::string info;
            for (std::size_t i = 0; i < s["txt"].size(); ++i) {
                if (i > 0) info += '|';
                info += s["txt"][i].get<std::string>();
            }
            rows.push_back({h["ip"], type, s["fullname"], info});
        }
    }
    EXPECT_FALSE(rows.empty()) << "the lab serves no browsed type";
    return sorted(rows);
}

std::vector<Row> rows(const std::vector<MDNSHint>& hints) {
    std::vector<Row> out;
    for (const auto& h : hints) out.push_back({h.IP, h.ServiceType, h.Name, h.Info});
    return sorted(out);
}

TEST(LabMDNS, FindsEveryBrowsedServiceWithItsAddressAndTXTUntilTheTimeout) {
    REQUIRE_LAB(t);
    const auto start = Clock::now();
    const auto hints = BrowseMDNS(Context(), 3s);
    const auto elapsed = since(start);
    EXPECT_EQ(rows(hints), expectedMDNS(t, true));
    EXPECT_GE(elapsed, 3s);
    EXPECT_LT(elapsed, 3s + kLate);
}

TEST(LabMDNS, CancellationEndsTheBrowsePromptlyKeepingWhatCame) {
    REQUIRE_LAB(t);
    const Context ctx;
    // Late enough for the prompt responders on a loaded machine, early
    // enough that the late one (2 s) is not heard and the 3 s not reached.
    const auto start = Clock::now();
    const auto canceller = cancelAfter(ctx, 1200ms);
    const auto hints = BrowseMDNS(ctx, 3s);
    const auto elapsed = since(start);
    EXPECT_EQ(rows(hints), expectedMDNS(t, false));
    EXPECT_GE(elapsed, 1200ms);
    EXPECT_LT(elapsed, 1200ms + kLate);

    const auto again = Clock::now();
    EXPECT_TRUE(BrowseMDNS(ctx, 3s).empty());
    EXPECT_LT(since(again), 200ms);
}

// ------------------------------------------------------------------- SSDP

// Every device answers each of the two searches once; a NOTIFY sent to the
// searcher must not count.
std::vector<Row> expectedSSDP(const nlohmann::json& t) {
    std::vector<Row> rows;
    for (const auto& h : t["hosts"]) {
        const auto& s = h["ssdp"];
        if (s.is_null()) continue;
        const Row row{h["ip"], s["server"].is_string() ? s["server"] : "", s["location"], s["st"], s["usn"]};
        rows.push_back(row);
        rows.push_back(row);
    }
    EXPECT_FALSE(rows.empty()) << "the lab has no SSDP device";
    return sorted(rows);
}

std::vector<Row> rows(const std::vector<SSDPHint>& hints) {
    std::vector<Row> out;
    for (const auto& h : hints) out.push_back({h.IP, h.Server, h.Location, h.SearchTarget, h.USN});
    return sorted(out);
}

TEST(LabSSDP, EveryDeviceAnswersBothSearchesAndNotifyGivesNothing) {
    REQUIRE_LAB(t);
    const auto start = Clock::now();
    const auto hints = BrowseSSDP(Context(), 3s);
    const auto elapsed = since(start);
    EXPECT_EQ(rows(hints), expectedSSDP(t));
    EXPECT_GE(elapsed, 3s);
    EXPECT_LT(elapsed, 3s + kLate);
}

TEST(LabSSDP, CancellationAndADeadlineShortenTheSearch) {
    REQUIRE_LAB(t);
    // A stopped scan must not wait out the search.
    const Context cancelled;
    // The start comes before the canceller's 200 ms begin.
    auto start = Clock::now();
    const auto canceller = cancelAfter(cancelled, 200ms);
    BrowseSSDP(cancelled, 3s);
    EXPECT_GE(since(start), 200ms);
    EXPECT_LT(since(start), 1s);

    // The start comes first: the deadline is counted from the context's making.
    start = Clock::now();
    const auto soon = Context().withTimeout(1s);
    EXPECT_EQ(rows(BrowseSSDP(soon, 3s)), expectedSSDP(t));
    EXPECT_GE(since(start), 1s);
    EXPECT_LT(since(start), 1s + kLate);
}

// ------------------------------------------------------------- unplugged

// Run in a network namespace of its own without links (unshare --net).
TEST(Unplugged, BrowsesEndEmptyAtTheirTimeoutAndLookupsFailFast) {
    REQUIRE_LAB(t);
    auto start = Clock::now();
    EXPECT_TRUE(BrowseMDNS(Context(), 500ms).empty());
    EXPECT_GE(since(start), 500ms);
    EXPECT_LT(since(start), 500ms + kLate);

    start = Clock::now();
    EXPECT_TRUE(BrowseSSDP(Context(), 500ms).empty());
    EXPECT_GE(since(start), 500ms);
    EXPECT_LT(since(start), 500ms + kLate);

    start = Clock::now();
    EXPECT_EQ(lookupPTRName(Context(), *Ipv4::parse(t["gateway"].get<std::string>()), 300ms), "");
    EXPECT_LT(since(start), 300ms + kLate);
}

}  // namespace
}  // namespace qv::discover
