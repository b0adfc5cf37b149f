/*
 * Exercises the theme's variant handling: parsing and printing the stored variant text, and colour
 * lookup from the light or dark table chosen by a forced variant or by the desktop's preference.
 * It also covers the listener that feeds that preference, fallback to the toolkit palette, the
 * application-wide style and font, brand sizes and hex literal parsing. The tests change global
 * state on qApp, so each one that switches variants holds a VariantGuard that restores a light
 * theme.
 */
#include "theme/brand.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusVariant>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QStyle>

#include <algorithm>

#include "theme/scheme_listener.h"
#include "theme/system_scheme.h"

namespace qv::theme {
namespace {

// Resets qApp to a light desktop preference and the Light variant on scope exit, so the next test
// starts from a known theme even when an ASSERT returns early.
struct VariantGuard {
    ~VariantGuard() {
        setSystemPrefersDark(*qApp, false);
        applyVariant(*qApp, Variant::Light);
    }
};

TEST(BrandVariant, ParsesAndPrintsTheStoredTexts) {
    EXPECT_EQ(parseVariant("dark"), Variant::Dark);
    EXPECT_EQ(parseVariant("light"), Variant::Light);
    // Parsing is case-sensitive: anything other than exactly dark or light, the empty text
    // included, maps to System.
    for (const char* other : {"system", "", "Dark", "bogus"}) {
        EXPECT_EQ(parseVariant(other), Variant::System) << other;
    }
    EXPECT_EQ(variantString(Variant::Light), "light");
    EXPECT_EQ(variantString(Variant::Dark), "dark");
    EXPECT_EQ(variantString(Variant::System), "system");
    // An out-of-range enum value prints as system rather than failing.
    EXPECT_EQ(variantString(static_cast<Variant>(9)), "system");
}

TEST(BrandColour, ReadsTheTableOfTheEffectiveVariant) {
    VariantGuard guard;
    struct Case {
        const char* name;
        QColor light, dark;
    };
    const Case cases[] = {
        {"background", QColor(0xF8, 0xF9, 0xFA), QColor(0x13, 0x1B, 0x25)},
        {"hover", QColor(0xFF, 0x5A, 0x1F, 34), QColor(0xFF, 0x5A, 0x1F, 36)},
        {"scrollBar", QColor(0x20, 0x27, 0x31, 64), QColor(0xED, 0xF2, 0xF7, 56)},
        {"quorvalanUncertainSurface", QColor(0xFF, 0xF5, 0xDC), QColor(0x3B, 0x32, 0x20)},
    };
    // A forced variant wins over the desktop's preference either way.
    setSystemPrefersDark(*qApp, true);
    applyVariant(*qApp, Variant::Light);
    for (const Case& c : cases) EXPECT_EQ(color(c.name), c.light) << c.name;
    setSystemPrefersDark(*qApp, false);
    applyVariant(*qApp, Variant::Dark);
    for (const Case& c : cases) EXPECT_EQ(color(c.name), c.dark) << c.name;
}

TEST(BrandColour, FollowsTheDesktopWhileOnSystem) {
    VariantGuard guard;
    // With System applied, changing only the desktop preference must re-pick both color() and the
    // application palette, with no further applyVariant call.
    applyVariant(*qApp, Variant::System);
    setSystemPrefersDark(*qApp, true);
    EXPECT_EQ(color("foreground"), QColor(0xED, 0xF2, 0xF7));
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor(0x13, 0x1B, 0x25));
    setSystemPrefersDark(*qApp, false);
    EXPECT_EQ(color("foreground"), QColor(0x20, 0x27, 0x31));
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor(0xF8, 0xF9, 0xFA));
}

TEST(BrandColour, ReadsTheDesktopPortalsColourScheme) {
    VariantGuard guard;
    applyVariant(*qApp, Variant::System);
    // The listener is fed settingChanged calls directly. Only the group org.freedesktop.appearance
    // with the key color-scheme changes the scheme: 1 reads as dark, 2 as light and 0 (no
    // preference) as light.
    SchemeListener listener(*qApp);
    const auto report = [&](const char* group, const char* key, uint value) {
        listener.settingChanged(QLatin1String(group), QLatin1String(key), QDBusVariant(value));
    };
    report("org.freedesktop.appearance", "color-scheme", 1);
    EXPECT_TRUE(isDark());
    report("org.freedesktop.appearance", "accent-color", 0);
    report("org.gnome.desktop.interface", "color-scheme", 2);
    EXPECT_TRUE(isDark()) << "other settings are not the scheme";
    report("org.freedesktop.appearance", "color-scheme", 2);
    EXPECT_FALSE(isDark());
    report("org.freedesktop.appearance", "color-scheme", 1);
    report("org.freedesktop.appearance", "color-scheme", 0);
    EXPECT_FALSE(isDark()) << "no preference reads as light";
}

TEST(BrandColour, FallsBackToQtsPaletteOfTheSameVariant) {
    VariantGuard guard;
    applyVariant(*qApp, Variant::Light);
    setSystemPrefersDark(*qApp, true);
    // Light is forced while the desktop prefers dark, so mid must come from the light palette. The
    // name lookup ignores case, a second argument of false matches that light result and true does
    // not, and an unknown name gives an invalid colour.
    const QColor lightMid = color("mid");
    EXPECT_TRUE(lightMid.isValid());
    EXPECT_EQ(lightMid, color("Mid", false));
    EXPECT_NE(lightMid, color("mid", true));
    EXPECT_FALSE(color("noSuchColour").isValid());
}

TEST(BrandApply, SwitchesVariantsOnTheSameFusionStyle) {
    VariantGuard guard;
    applyVariant(*qApp, Variant::Light);
    // A QPointer goes null if the style is deleted, which lets the test tell a reused style from a
    // replaced one across two variant switches.
    const QPointer<QStyle> style = qApp->style();
    ASSERT_FALSE(qApp->styleSheet().isEmpty());
    applyVariant(*qApp, Variant::Dark);
    applyVariant(*qApp, Variant::Light);
    ASSERT_TRUE(style) << "the style in use is not replaced";
    EXPECT_EQ(qApp->style(), style);
    // The style in use owns a Fusion style among its children rather than being one itself.
    const QList<QStyle*> under = style->findChildren<QStyle*>();
    EXPECT_TRUE(std::any_of(under.begin(), under.end(),
                            [](const QStyle* s) { return s->name().toLower() == QStringLiteral("fusion"); }));
    EXPECT_EQ(style->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick), 0)
        << "rows open on a double click on every desktop";
    EXPECT_EQ(qApp->font().pixelSize(), 14) << "body text at the toolkit's default size";
}

TEST(BrandSize, AnswersBrandNamesThenStockDefaults) {
    EXPECT_EQ(size("padding"), 8);
    EXPECT_EQ(size("cardRadius"), 10);
    EXPECT_EQ(size("buttonRadius"), 7);
    EXPECT_EQ(size("helperText"), 11);
    // A name with no brand entry gives 0.
    EXPECT_EQ(size("unknown"), 0);
}

TEST(BrandColour, ReadsHexLiterals) {
    EXPECT_EQ(hexAlpha("#FF5A1F", 34), QColor(0xFF, 0x5A, 0x1F, 34));
    EXPECT_EQ(hexAlpha("#000000", 255), QColor(0, 0, 0, 255));
    // An unparsable literal aborts the process with this message, which is why a death test checks
    // it.
    EXPECT_DEATH(hexAlpha("#GG0000", 255), "theme: invalid color literal #GG0000");
}

}  // namespace
}  // namespace qv::theme
