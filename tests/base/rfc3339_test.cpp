/*
 * Checks formatRFC3339, which writes a nanosecond Timestamp at a given UTC offset and trims
 * trailing zeros from the fraction. Also checks parseRFC3339, which accepts lower-case t and z, a
 * space separator and fractions longer than nine digits, and rejects bad text with a message
 * starting "parsing time \"".
 */
#include "base/rfc3339.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono;

// Builds a UTC Timestamp from a calendar date plus time-of-day fields and optional nanoseconds.
Timestamp at(int y, unsigned mo, unsigned d, int h, int mi, int s, long ns = 0) {
    return Timestamp(sys_days(year(y) / mo / d)) + hours(h) + minutes(mi) + seconds(s) + nanoseconds(ns);
}

TEST(RFC3339, FormatsWithOffsetAndTrimmedFraction) {
    EXPECT_EQ(formatRFC3339(at(2026, 12, 15, 12, 0, 5), 0s), "2026-12-15T12:00:05Z");
    EXPECT_EQ(formatRFC3339(at(2026, 12, 15, 12, 0, 5, 500'000'000), hours(1)), "2026-12-15T13:00:05.5+01:00");
    // Applying -90 minutes to 00:30 UTC gives 23:00 on the previous day, so the offset shifts the
    // date as well as the clock. All nine fraction digits stay because the last one is not zero.
    EXPECT_EQ(formatRFC3339(at(2026, 1, 1, 0, 30, 0, 123'456'789), -minutes(90)), "2025-12-31T23:00:00.123456789-01:30");
    // A time before the epoch still formats correctly: 1000 ns becomes .000001 once the trailing
    // zeros are trimmed.
    EXPECT_EQ(formatRFC3339(at(1969, 12, 31, 23, 59, 59, 1000), 0s), "1969-12-31T23:59:59.000001Z");
}

TEST(RFC3339, ParsesEveryFormAndRoundTrips) {
    // The third case has twelve fraction digits and a -01:30 offset; only nanosecond precision
    // survives, and 10:30:05 local becomes 12:00:05 UTC.
    const struct {
        const char* text;
        Timestamp expected;
    } cases[] = {
        {"2026-12-15T12:00:05Z", at(2026, 12, 15, 12, 0, 5)},
        {"2026-12-15t13:00:05.5+01:00", at(2026, 12, 15, 12, 0, 5, 500'000'000)},
        {"2026-12-15 10:30:05.123456789123-01:30", at(2026, 12, 15, 12, 0, 5, 123'456'789)},
        {"2024-02-29T00:00:00z", at(2024, 2, 29, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        auto parsed = parseRFC3339(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message();
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
    const auto now = time_point_cast<nanoseconds>(system_clock::now());
    // The round trip through the local-offset form must return the exact nanosecond, so no
    // fraction digit may be lost.
    EXPECT_EQ(parseRFC3339(formatRFC3339Local(now)).value(), now);
}

TEST(RFC3339, OffsetsAtTheirLimitsAreAccepted) {
    // ±23:59 is the widest accepted offset: 23:59:05 at +23:59 equals 00:00:05 UTC.
    EXPECT_EQ(parseRFC3339("2026-12-15T23:59:05+23:59").value(), parseRFC3339("2026-12-15T00:00:05Z").value());
    EXPECT_EQ(parseRFC3339("2026-12-15T00:00:05-23:59").value(), parseRFC3339("2026-12-15T23:59:05Z").value());
}

TEST(RFC3339, RejectsMalformedText) {
    // Rejected forms include a missing offset, an offset without a colon, trailing text, second
    // 60, hour 24, a 24-hour or 60-minute offset, and a day that does not exist in that year. The
    // two inputs with years far from the others are refused as well.
    for (const char* bad : {"", "2026-12-15", "2026-12-15T12:00:05", "2026-13-01T00:00:00Z", "2023-02-29T00:00:00Z",
                            "2026-12-15T24:00:00Z", "2026-12-15T12:00:05.Z", "2026-12-15T12:00:05+0100",
                            "2026-12-15T12:00:05Zjunk", "2026-12-15T12:00:60Z", "1013-12-15T13:04:05Z",
                            "9999-12-31T23:59:59Z", "2026-12-15T12:00:05+24:00", "2026-12-15T12:00:05-01:60",
                            "2026-12-15T12:00:05+99:00"}) {
        auto parsed = parseRFC3339(bad);
        ASSERT_FALSE(parsed) << bad;
        EXPECT_TRUE(parsed.error().message().starts_with("parsing time \"")) << parsed.error().message();
    }
}

}  // namespace
}  // namespace qv
