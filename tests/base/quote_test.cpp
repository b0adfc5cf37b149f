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

TEST(IsHiddenOrControl, TakesControlsBidiZeroWidthAndSeparatorsOnly) {
    const char32_t hidden[] = {0x00, 0x1F, 0x7F, 0x80, 0x9F, 0x061C, 0x200B, 0x200D, 0x200E, 0x200F,
                               0x2028, 0x2029, 0x202A, 0x202E, 0x2060, 0x2066, 0x2069, 0xFEFF};
    for (char32_t cp : hidden) EXPECT_TRUE(isHiddenOrControl(cp)) << std::hex << static_cast<unsigned>(cp);
    // Their neighbours are ordinary text.
    const char32_t shown[] = {0x20, 0x7E, 0xA0, 0x061B, 0x200A, 0x2010, 0x2027, 0x202F, 0x205F, 0x2061, 0x2065,
                              0x206A, 0xFEFE, 0xE9, 0x1F600};
    for (char32_t cp : shown) EXPECT_FALSE(isHiddenOrControl(cp)) << std::hex << static_cast<unsigned>(cp);
}

}  // namespace
}  // namespace qv
