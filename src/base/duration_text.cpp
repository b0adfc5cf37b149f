/*
 * Formats a duration rounded to tenths of a second, as milliseconds below one second and otherwise
 * as hours, minutes and seconds, with a decimal only when it is nonzero.
 */
#include "base/duration_text.h"

#include <fmt/core.h>

namespace qv {

std::string roundedDurationText(std::chrono::nanoseconds duration) {
    using namespace std::chrono;
    const bool negative = duration.count() < 0;
    // Worked example: 4.25 s = 4'250'000'000 ns, plus 50'000'000, divided by 100'000'000, is 43
    // tenths, shown as "4.3s". Anything below 50 ms rounds to 0 and prints "0s" without a sign.
    long long tenths = (std::llabs(duration.count()) + 50'000'000) / 100'000'000;
    if (tenths == 0) return "0s";
    std::string text = negative ? "-" : "";
    // Tenths 1 to 9 become 100 to 900 ms.
    if (tenths < 10) return text + fmt::format("{}ms", tenths * 100);

    // Worked example: 625 tenths gives 0 hours, 1 minute and 25 tenths, so "1m2.5s". Minutes also
    // appear when hours do, as in "1h0m0s".
    const long long hours = tenths / 36000;
    const long long minutes = tenths / 600 % 60;
    const long long secondsTenths = tenths % 600;
    if (hours > 0) text += fmt::format("{}h", hours);
    if (hours > 0 || minutes > 0) text += fmt::format("{}m", minutes);
    text += fmt::format("{}", secondsTenths / 10);
    if (secondsTenths % 10 != 0) text += fmt::format(".{}", secondsTenths % 10);
    return text + "s";
}

}  // namespace qv
