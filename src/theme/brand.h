#pragma once

#include <QColor>
#include <QPalette>

#include <string_view>

class QApplication;

namespace qv::theme {

// The user's choice of look; its numbers and texts are stored in settings.
enum class Variant : int { System = 0, Light = 1, Dark = 2 };

// "dark" and "light" pick those variants; every other text follows the system.
Variant parseVariant(std::string_view text);
std::string_view variantString(Variant variant);

inline constexpr float kControlRadius = 7;
inline constexpr float kPanelRadius = 10;

// The variant last applied; System until the first applyVariant. Safe from
// any thread.
Variant currentVariant();

// Whether the dark table is in use: the forced variant, else the desktop's
// preference (see system_scheme.h).
bool isDark();

// The brand colour `name` for the variant in use, or for `dark` explicitly.
// A name the brand tables lack is read as a QPalette colour role ("Link",
// "Mid", ...) of Qt's palette for that variant; unknown names give an
// invalid QColor.
QColor color(std::string_view name);
QColor color(std::string_view name, bool dark);

// The brand size `name`, else the default size of stock widgets; 0 for a
// name neither knows.
float size(std::string_view name);

// "#RRGGBB" with an alpha of 0-255. A text that is not such a literal ends
// the program: the tables are literals, so that is a build-time mistake.
QColor hexAlpha(std::string_view text, int alpha);

// The application palette for a variant: Qt's palette derived from the
// brand's button and window colours, with the brand's colours on top.
QPalette palette(bool dark);

// Makes `variant` current and restyles every widget of `app` at once.
void applyVariant(QApplication& app, Variant variant);

// Restyles `app` for the current variant, e.g. after the desktop's scheme
// changed while following the system.
void reapply(QApplication& app);

}  // namespace qv::theme
