/*
 * Formats Timestamps as RFC 3339 text in a given or the local UTC offset, and parses such text
 * back. Formatting shifts the time by the offset and splits it into a calendar day and a time of
 * day. Parsing walks the text with a small cursor class and checks each field's syntax first. It
 * checks the ranges only after the whole text has been read, then subtracts the offset to get UTC.
 */
#include "base/rfc3339.h"

#include <ctime>

#include <fmt/core.h>

#include "base/quote.h"

namespace qv {

using namespace std::chrono;

std::string formatRFC3339(Timestamp time, seconds utcOffset) {
    // Adding the offset before splitting makes the date and time those seen in that zone: 23:30Z
    // with +01:00 gives 00:30 on the next day.
    const auto local = time + utcOffset;
    // floor rounds toward earlier days, so a time before 1970 still gets a time of day between 0
    // and 24 h.
    const auto day = floor<days>(local);
    const year_month_day ymd{day};
    const hh_mm_ss<nanoseconds> tod{local - day};

    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                  tod.hours().count(), tod.minutes().count(), tod.seconds().count());
    if (auto nanos = tod.subseconds().count(); nanos != 0) {
        // Nine digits with leading zeros, then trailing zeros cut: 500000000 ns gives ".5" and
        // 1500 ns gives ".0000015".
        std::string fraction = fmt::format("{:09}", nanos);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        out += '.' + fraction;
    }
    if (utcOffset == seconds::zero()) return out + 'Z';
    // The offset is written in whole minutes, with the sign kept apart from the magnitude: -5 h 30
    // min is -330, giving "-05:30".
    const auto minutesEast = duration_cast<minutes>(utcOffset).count();
    const auto magnitude = minutesEast < 0 ? -minutesEast : minutesEast;
    return out + fmt::format("{}{:02}:{:02}", minutesEast < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::string formatRFC3339Local(Timestamp time) {
    // tm_gmtoff is the zone's offset at this instant, so daylight saving time is applied per
    // timestamp.
    const std::time_t secs = system_clock::to_time_t(time_point_cast<system_clock::duration>(time));
    std::tm tm{};
    localtime_r(&secs, &tm);
    return formatRFC3339(time, seconds(tm.tm_gmtoff));
}

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Reads exactly `count` ASCII digits. On failure the position stays where it was, but `value`
    // may hold a partial number.
    bool digits(std::size_t count, int& value) {
        if (pos_ + count > text_.size()) return false;
        value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[pos_ + i];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        pos_ += count;
        return true;
    }
    // Consumes one character if it is any of `options`, so "Tt " accepts each of the three.
    bool literal(std::string_view options) {
        if (pos_ >= text_.size() || options.find(text_[pos_]) == std::string_view::npos) return false;
        ++pos_;
        return true;
    }
    // At the end it returns '\0', which matches no sign, so callers need no bounds check.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    bool atEnd() const { return pos_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::expected<Timestamp, Error> parseRFC3339(std::string_view text) {
    auto fail = [&](std::string_view why) {
        return std::unexpected(Error(fmt::format("parsing time {}: {}", quote(text), why)));
    };
    Reader in(text);
    int y, mo, d, h, mi, s;
    if (!in.digits(4, y) || !in.literal("-") || !in.digits(2, mo) || !in.literal("-") || !in.digits(2, d))
        return fail("expected a date as YYYY-MM-DD");
    if (!in.literal("Tt ")) return fail("expected T between date and time");
    if (!in.digits(2, h) || !in.literal(":") || !in.digits(2, mi) || !in.literal(":") || !in.digits(2, s))
        return fail("expected a time as hh:mm:ss");

    nanoseconds fraction{0};
    if (in.literal(".")) {
        int digitCount = 0;
        long long nanos = 0;
        int digit;
        // Digits past the ninth are read but dropped, so ".1234567891" keeps 123456789 ns. Fewer
        // digits are scaled up, so ".5" becomes 500000000.
        while (in.digits(1, digit)) {
            if (digitCount < 9) nanos = nanos * 10 + digit;
            ++digitCount;
        }
        if (digitCount == 0) return fail("expected digits after the decimal point");
        for (int i = digitCount; i < 9; ++i) nanos *= 10;
        fraction = nanoseconds(nanos);
    }

    minutes offset{0};
    if (!in.literal("Zz")) {
        // The sign is peeked before literal() consumes it, because literal() does not report which
        // option matched.
        const char sign = in.peek();
        int oh, om;
        if (!in.literal("+-") || !in.digits(2, oh) || !in.literal(":") || !in.digits(2, om))
            return fail("expected Z or a UTC offset as +hh:mm");
        if (oh > 23 || om > 59) return fail("UTC offset out of range");
        // "-05:30" gives -330 minutes.
        offset = minutes(oh * 60 + om) * (sign == '-' ? -1 : 1);
    }
    if (!in.atEnd()) return fail("unexpected text after the time");

    const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    // ok() refuses month 13, day 0 and days the month lacks, such as February 30, or February 29
    // in a year that is not a leap year.
    if (!ymd.ok()) return fail("day out of range");
    // Nanoseconds since 1970 in 64 bits reach from 1677 to 2262 only.
    if (y < 1678 || y > 2261) return fail("year out of range (1678 to 2261)");
    // Second 60 is refused along with the other out-of-range values.
    if (h > 23 || mi > 59 || s > 59) return fail("time out of range");

    // Subtracting the offset turns local time into UTC: 12:00+01:00 becomes 11:00Z.
    return Timestamp(sys_days(ymd)) + hours(h) + minutes(mi) + seconds(s) + fraction - offset;
}

}  // namespace qv
