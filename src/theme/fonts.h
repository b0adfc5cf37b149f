#pragma once

#include <QFont>

namespace qv::theme {

// The seven embedded font files.
enum class FontResource {
    PublicSansRegular,
    PublicSansMedium,
    PublicSansSemiBold,
    BricolageMedium,
    BricolageBold,
    IBMPlexMonoRegular,
    IBMPlexMonoMedium,
};

struct TextStyle {
    bool bold = false;
    bool italic = false;
    bool monospace = false;
    bool symbol = false;
};

// Registers the embedded fonts with Qt; later calls do nothing.
void loadFonts();

// The file that draws `style`; italic has no file of its own.
FontResource fontFor(TextStyle style);

// `resource` at `pixelSize` device-independent pixels.
QFont font(FontResource resource, qreal pixelSize);

}  // namespace qv::theme
