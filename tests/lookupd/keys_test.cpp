/*
 * Unit tests for the key file and bearer tokens, the per-key token-bucket rate limiter and the
 * per-address connection limits. The rate limiter is driven by explicit time points, so no test
 * sleeps.
 */
#include "lookupd/keys.h"

#include <gtest/gtest.h>

#include "lookupd/connection_limits.h"
#include "lookupd/rate_limiter.h"

namespace qv::lookupd {
namespace {

TEST(Keys, FileFormatAndMatching) {
    // Lines starting with # and blank lines are skipped, and surrounding spaces and CR are
    // trimmed, leaving two keys.
    const auto ring = KeyRing::parse("# team keys\r\n  alpha-key-1  \n\n#beta\nbeta-key-2\n");
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->size(), 2u);
    EXPECT_EQ(*ring->find("alpha-key-1"), "alpha-key-1");
    EXPECT_EQ(*ring->find("beta-key-2"), "beta-key-2");
    // Matching is exact: prefixes, longer strings, case changes and comment text all miss.
    for (const char* wrong : {"", "alpha-key-", "alpha-key-12", "ALPHA-KEY-1", "#beta", "beta"}) {
        EXPECT_FALSE(ring->find(wrong)) << wrong;
    }
    // A file without keys is rejected, as is a file that cannot be read.
    EXPECT_FALSE(KeyRing::parse("# only a comment\n\n"));
    EXPECT_FALSE(KeyRing::load("/nonexistent/keys"));
}

TEST(Keys, BearerToken) {
    EXPECT_EQ(bearerToken("Bearer abc"), "abc");
    // The scheme matches without regard to case and trailing spaces are trimmed. Any other scheme,
    // or none, yields an empty token.
    EXPECT_EQ(bearerToken("bearer abc "), "abc");
    EXPECT_EQ(bearerToken("Bearer "), "");
    EXPECT_EQ(bearerToken("Basic abc"), "");
    EXPECT_EQ(bearerToken("abc"), "");
    EXPECT_EQ(bearerToken(""), "");
}

TEST(RateLimiter, BurstThenRefillPerKey) {
    RateLimiter limiter(2);
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    EXPECT_TRUE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("a", t0));
    EXPECT_FALSE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("b", t0));  // buckets are per key
    // After 500 ms, one token has come back, matching a refill of 2 per second.
    EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::milliseconds(500)));
    EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::milliseconds(500)));
    // A long pause refills to the burst size, no further.
    EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::hours(1)));
    EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::hours(1)));
    EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::hours(1)));

    // A rate of 0 is unlimited.
    RateLimiter unlimited(0);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(unlimited.allow("a", t0));
}

}  // namespace
}  // namespace qv::lookupd

namespace qv::lookupd {
namespace {

TEST(RateLimiter, ReportsTheFirstRefusalOfARunOnly) {
    RateLimiter limiter(0.5, 2);  // a burst of 2, then one per 2 s
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    using D = RateLimiter::Decision;
    EXPECT_EQ(limiter.take("a", t0), D::allowed);
    EXPECT_EQ(limiter.take("a", t0), D::allowed);
    EXPECT_EQ(limiter.take("a", t0), D::firstRefusal);
    EXPECT_EQ(limiter.take("a", t0 + std::chrono::seconds(1)), D::refused);
    EXPECT_EQ(limiter.take("b", t0), D::allowed);  // per key
    // At 1 s, 0.5 tokens had refilled, so the take was refused. At 3 s, 1.5 tokens allow one take,
    // which ends the run of refusals, and the next refusal is reported as first again.
    EXPECT_EQ(limiter.take("a", t0 + std::chrono::seconds(3)), D::allowed);
    EXPECT_EQ(limiter.take("a", t0 + std::chrono::seconds(3)), D::firstRefusal);
}

TEST(RateLimiter, ForgetsFullBucketsSoOutsideKeysCannotGrowIt) {
    RateLimiter limiter(1, 1);
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    // Keys 0 to 19,999, with time advancing 2 s every 1,000 keys. With rate 1 and burst 1, earlier
    // buckets are full again and can be dropped, so the count stays below 8,192.
    for (int i = 0; i < 20000; ++i) limiter.take(std::to_string(i), t0 + std::chrono::seconds(i / 1000 * 2));
    EXPECT_LT(limiter.buckets(), 8192u);
}

TEST(ConnectionLimits, CapsEachAddressAndTheWhole) {
    using A = ConnectionLimits::Admission;
    // At most 2 connections per address and 3 in all.
    ConnectionLimits limits(2, 3);
    EXPECT_EQ(limits.open("a"), A::admitted);
    EXPECT_EQ(limits.open("a"), A::admitted);
    EXPECT_EQ(limits.open("a"), A::firstRefusal);
    EXPECT_EQ(limits.open("a"), A::refused);
    EXPECT_EQ(limits.open("b"), A::admitted);
    EXPECT_EQ(limits.open("c"), A::firstRefusal);  // three open in all
    limits.close("a");
    EXPECT_EQ(limits.open("c"), A::admitted);
    // "a" has one connection after the close, but the total is full again. Because of the close,
    // this refusal starts a new run.
    EXPECT_EQ(limits.open("a"), A::firstRefusal);  // a new run of refusals for "a"
    for (const char* address : {"a", "b", "c"}) limits.close(address);
    // Called with no address, open() returns the total number of open connections.
    EXPECT_EQ(limits.open(), 0u);
    // Closing an address that has no open connections does not take the total below 0.
    limits.close("nobody");  // not counted: no effect
    EXPECT_EQ(limits.open(), 0u);
}

// A closed connection starts a new run for its address, so the next refusal
// is logged again, also while the total has room.
TEST(ConnectionLimits, ClosingStartsANewRunOfRefusals) {
    using A = ConnectionLimits::Admission;
    ConnectionLimits limits(2, 10);
    EXPECT_EQ(limits.open("a"), A::admitted);
    EXPECT_EQ(limits.open("a"), A::admitted);
    EXPECT_EQ(limits.open("a"), A::firstRefusal);
    EXPECT_EQ(limits.open("a"), A::refused);
    limits.close("a");
    EXPECT_EQ(limits.open("a"), A::admitted);
    EXPECT_EQ(limits.open("a"), A::firstRefusal);
    EXPECT_EQ(limits.open("a"), A::refused);
}

}  // namespace
}  // namespace qv::lookupd
