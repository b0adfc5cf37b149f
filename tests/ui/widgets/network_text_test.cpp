#include "ui/widgets/network_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::ui {
namespace {

TEST(NetworkText, ShowsWhatCouldHideOrReorderTextEscaped) {
    const struct {
        std::string in;
        const char* shown;
    } cases[] = {
        {"printer", "printer"},
        {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"},
        // A right-to-left override that would show "txt.exe" as "exe.txt".
        {"Printer \xE2\x80\xAE" "exe.txt", R"(Printer \u202eexe.txt)"},
        // A fake second line, by newline and by line separator.
        {"tv\nFAKEROW 10.77.0.99", R"(tv\nFAKEROW 10.77.0.99)"},
        {"tv\xE2\x80\xA8" "FAKEROW", R"(tv\u2028FAKEROW)"},
        {std::string("a\0b\x1b[31m\x7f", 9), R"(a\x00b\x1b[31m\x7f)"},
        {"\xC2\x85|\xE2\x80\x8B|\xEF\xBB\xBF|\xD8\x9C|\xE2\x81\xA6", R"(\u0085|\u200b|\ufeff|\u061c|\u2066)"},
        {"bad\xff\xC3", R"(bad\xff\xc3)"},
        {"<b>markup</b>", "<b>markup</b>"},  // shown as written by plain-text widgets
        {R"(say "hi" \ bye)", R"(say "hi" \ bye)"},  // quotes and backslashes are not escapes here
    };
    for (const auto& c : cases) EXPECT_EQ(networkText(c.in), QString::fromUtf8(c.shown)) << c.shown;
}

TEST(NetworkText, BreaksOnlyLongUnbrokenRunsAndCutsLongTexts) {
    EXPECT_EQ(wrappableNetworkText(QStringLiteral("two words"), 5), QStringLiteral("two words"));
    EXPECT_EQ(wrappableNetworkText(QStringLiteral("abcdefghij x"), 4),
              QStringLiteral("abcd\u200Befgh\u200Bij x"));
    // A break never splits a surrogate pair.
    const QString emoji = QString::fromUtf8("ab\xF0\x9F\x98\x80");
    EXPECT_EQ(wrappableNetworkText(emoji, 3), QString::fromUtf8("ab\xF0\x9F\x98\x80"));

    EXPECT_EQ(shortenedText(QStringLiteral("short"), 10), QStringLiteral("short"));
    const QString cut = shortenedText(QString(500, QLatin1Char('x')), 300);
    EXPECT_EQ(cut.size(), 300);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…")));
    // Invisible characters count as the escapes that show them.
    const QString hidden = networkParagraph(QString(100, QChar(0x200B)), 96);
    EXPECT_EQ(QString(hidden).remove(QChar(0x200B)).size(), 96);
}

}  // namespace
}  // namespace qv::ui
