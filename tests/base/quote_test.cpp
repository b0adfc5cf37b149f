#include "base/quote.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Quote, EscapesLikeTheCommonQuotedForm) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", R"("")"},
        {"10.0.0.0/24", R"("10.0.0.0/24")"},
        {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {"a\tb\nc\rd\a\b\f\v", R"("a\tb\nc\rd\a\b\f\v")"},
        {std::string("\x01\x1f\x7f", 3), R"("\x01\x1f\x7f")"},
        {"caf\xC3\xA9 \xE2\x9C\x93", "\"caf\xC3\xA9 \xE2\x9C\x93\""},   // printable UTF-8 stays
        {"bad\xff\xC3", R"("bad\xff\xc3")"},                             // invalid and truncated
        {"\xC0\xAF", R"("\xc0\xaf")"},                                   // overlong form
        {"\xC2\x85 \xE2\x80\xA8", R"("\u0085 \u2028")"},                 // C1 control, line separator
    };
    for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace qv
