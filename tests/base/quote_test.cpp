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
        {"a\xE2\x80\xAEgpj.exe", R"("a\u202egpj.exe")"},                   // bidi override
        {"\xEF\xBB\xBFx\xE2\x81\xA0y", R"("\ufeffx\u2060y")"},             // zero-width
        {"ad\xC2\xADmin\xF3\xA0\x80\x81", R"("ad\u00admin\U000e0001")"},       // soft hyphen, tag
    };
    // Overlong and truncated sequences are treated byte by byte, so each bad byte gets its own \x
    // escape instead of a code point escape.
    for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.out) << c.out;
}

// Each range's ends and the code points just outside them.
TEST(Quote, HiddenOrControlCoversExactlyTheListedRanges) {
    // The entries are the end points of the hidden ranges; a value listed alone, such as 0x00AD,
    // is a range of one code point.
    const char32_t hidden[] = {0x00,   0x1F,   0x7F,   0x80,   0x9F,   0x00AD, 0x061C, 0x180E,  0x200B,
                               0x200D, 0x200E, 0x200F, 0x2028, 0x2029, 0x202A, 0x202E, 0x2060,  0x2064,
                               0x2066, 0x2069, 0x206A, 0x206F, 0xFEFF, 0xE0000, 0xE007F};
    // Each entry sits just outside a hidden range, such as 0x061B and 0x061D around 0x061C, or
    // 0xE0080 one past 0xE007F. Ordinary printable points like 0x20 and 0x7E are included too.
    const char32_t shown[] = {0x20,   0x7E,   0xA0,   0xAC,   0xAE,   0x061B, 0x061D, 0x180D,  0x180F,
                              0x200A, 0x2010, 0x2027, 0x202F, 0x205F, 0x2065, 0x2070, 0xFEFE,  0xFF00,
                              0x1F600, 0xDFFFF, 0xE0080};
    for (const char32_t cp : hidden) EXPECT_TRUE(isHiddenOrControl(cp)) << std::hex << static_cast<unsigned>(cp);
    for (const char32_t cp : shown) EXPECT_FALSE(isHiddenOrControl(cp)) << std::hex << static_cast<unsigned>(cp);
}

}  // namespace
}  // namespace qv
