/*
 * Checks how a text style maps to an embedded font resource. It also checks that, after loadFonts
 * registers the embedded families, font() builds a QFont that the font database resolves to the
 * expected family, weight and pixel size.
 */
#include "theme/fonts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace qv::theme {
namespace {

TEST(BrandFont, PicksTheFileByTextStyle) {
    // Bold with monospace picks the medium monospace file, and bold italic maps to the semibold
    // sans file. Italic alone and symbol both fall back to the regular sans file.
    EXPECT_EQ(fontFor({.bold = true, .monospace = true}), FontResource::IBMPlexMonoMedium);
    EXPECT_EQ(fontFor({.monospace = true}), FontResource::IBMPlexMonoRegular);
    EXPECT_EQ(fontFor({.bold = true, .italic = true}), FontResource::PublicSansSemiBold);
    EXPECT_EQ(fontFor({.italic = true}), FontResource::PublicSansRegular);
    EXPECT_EQ(fontFor({.symbol = true}), FontResource::PublicSansRegular);
}

TEST(BrandFont, EmbeddedFamiliesAreUsed) {
    loadFonts();
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Public Sans", "Bricolage Grotesque", "IBM Plex Mono"}) {
        EXPECT_TRUE(families.contains(QLatin1String(family))) << family;
    }
    struct Case {
        FontResource resource;
        const char* family;
        int weight;
    };
    const Case cases[] = {
        {FontResource::PublicSansMedium, "Public Sans", QFont::Medium},
        {FontResource::BricolageBold, "Bricolage Grotesque", QFont::Bold},
        {FontResource::IBMPlexMonoMedium, "IBM Plex Mono", QFont::Medium},
    };
    for (const Case& c : cases) {
        // QFontInfo reports what the font database actually matched, so a missing family or weight
        // shows up here even when the requested QFont looks right.
        const QFontInfo info(font(c.resource, 13));
        EXPECT_EQ(info.family(), QLatin1String(c.family));
        EXPECT_EQ(info.weight(), c.weight) << c.family;
        EXPECT_EQ(info.pixelSize(), 13);
    }
}

}  // namespace
}  // namespace qv::theme
