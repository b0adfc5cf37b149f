/*
 * Registers the bundled font files once, and maps a TextStyle to a FontResource and a FontResource
 * to a QFont family, weight and pixel size. font() calls loadFonts itself, so it works before
 * reapply has run.
 */
#include "theme/fonts.h"

#include <QFontDatabase>

namespace qv::theme {
namespace {

struct Face {
    const char* family;
    QFont::Weight weight;
};

Face faceOf(FontResource resource) {
    switch (resource) {
    case FontResource::PublicSansMedium: return {"Public Sans", QFont::Medium};
    case FontResource::PublicSansSemiBold: return {"Public Sans", QFont::DemiBold};
    case FontResource::BricolageMedium: return {"Bricolage Grotesque", QFont::Medium};
    case FontResource::BricolageBold: return {"Bricolage Grotesque", QFont::Bold};
    case FontResource::IBMPlexMonoRegular: return {"IBM Plex Mono", QFont::Normal};
    case FontResource::IBMPlexMonoMedium: return {"IBM Plex Mono", QFont::Medium};
    // Also the face of PublicSansRegular and of any value not listed.
    default: return {"Public Sans", QFont::Normal};
    }
}

}  // namespace

void loadFonts() {
    // A function-local static is initialised once even with concurrent callers, so each file is
    // added to the font database once.
    static const bool loaded = [] {
        for (const char* file : {"PublicSans-Regular", "PublicSans-Medium", "PublicSans-SemiBold",
                                 "BricolageGrotesque-Medium", "BricolageGrotesque-Bold",
                                 "IBMPlexMono-Regular", "IBMPlexMono-Medium"}) {
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/%1.ttf").arg(QLatin1String(file)));
        }
        return true;
    }();
    (void)loaded;
}

FontResource fontFor(TextStyle style) {
    // Monospace wins over bold: monospace and bold gives the medium mono face, not semibold.
    if (style.monospace && style.bold) return FontResource::IBMPlexMonoMedium;
    if (style.monospace) return FontResource::IBMPlexMonoRegular;
    if (style.bold) return FontResource::PublicSansSemiBold;
    return FontResource::PublicSansRegular;
}

QFont font(FontResource resource, qreal pixelSize) {
    loadFonts();
    const Face face = faceOf(resource);
    QFont f(QString::fromLatin1(face.family));
    f.setWeight(face.weight);
    // Rounded to whole pixels, e.g. 13.6 becomes 14.
    f.setPixelSize(qRound(pixelSize));
    if (resource == FontResource::IBMPlexMonoRegular || resource == FontResource::IBMPlexMonoMedium) {
        f.setStyleHint(QFont::Monospace);
    }
    return f;
}

}  // namespace qv::theme
