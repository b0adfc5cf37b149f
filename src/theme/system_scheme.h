#pragma once

class QApplication;

namespace qv::theme {

// The desktop's light or dark preference, as last reported.
bool systemPrefersDark();

// Records the desktop's preference; while the theme follows the system and
// the preference changed, restyles `app`.
void setSystemPrefersDark(QApplication& app, bool dark);

// Reads the desktop's colour scheme (the freedesktop appearance setting over
// D-Bus, else the lightness of the palette Qt started with) and follows its
// changes for the life of `app`. Never blocks: the D-Bus answer arrives later.
void watchSystemScheme(QApplication& app);

}  // namespace qv::theme
