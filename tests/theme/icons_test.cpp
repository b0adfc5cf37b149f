/*
 * Checks that themed icons take their colour from the brand palette at the moment they are drawn
 * rather than when they are created, and that the disabled mode uses the disabled colour. It also
 * checks that every icon name the interface uses resolves to an embedded image with visible ink.
 */
#include "theme/icons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "theme/brand.h"

namespace qv::theme {
namespace {

// The most opaque pixel carries the icon's colour.
QColor inkOf(const QPixmap& pixmap) {
    // Converting to ARGB32 gives pixelColor one format with an alpha channel, whatever the
    // pixmap's native format.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > best.alpha()) best = c;
        }
    }
    return best;
}

TEST(ThemedIcon, IsPaintedInTheThemeColourOfTheMomentOfDrawing) {
    // The icon is created once, before any switch, so each later pixmap must pick up the primary
    // colour of the variant applied at that moment.
    const QIcon home = icon(QStringLiteral("home"), "primary");
    ASSERT_FALSE(home.isNull());
    applyVariant(*qApp, Variant::Light);
    EXPECT_EQ(inkOf(home.pixmap(24, 24)).rgb(), color("primary").rgb());
    applyVariant(*qApp, Variant::Dark);
    EXPECT_EQ(inkOf(home.pixmap(24, 24)).rgb(), color("primary").rgb());
    EXPECT_EQ(inkOf(home.pixmap(QSize(24, 24), QIcon::Disabled)).rgb(), color("disabled").rgb());
    // Restores Light by hand, because this test holds no VariantGuard.
    applyVariant(*qApp, Variant::Light);
}

TEST(ThemedIcon, EveryIconTheInterfaceNamesIsEmbedded) {
    for (const char* name : {"home", "history", "contentPaste", "settings", "computer", "cancel", "arrowForward",
                             "radioButton", "radioButtonChecked", "device-mobile", "device-tablet", "device-smart"}) {
        // Painted in black, each embedded icon must have at least one pixel with alpha above 200.
        EXPECT_GT(inkOf(iconPixmap(QString::fromLatin1(name), Qt::black, {24, 24}, 1)).alpha(), 200) << name;
    }
}

}  // namespace
}  // namespace qv::theme
