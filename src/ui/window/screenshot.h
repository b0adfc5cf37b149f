#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>

#include <optional>

namespace qv::ui {

class Controller;

// "W x H" with the letter x or X between two positive whole numbers (empty
// pieces between letters are dropped, white space around the numbers is
// allowed); nullopt otherwise.
std::optional<QSize> parseSizeSpec(const QString& text);

// "quorvalan-scanner-YYYYMMDD-HHMMSS.png" for the local time `when`.
QString screenshotFileName(const QDateTime& when);

// Saves the window's image as a PNG in `directory` (created as needed) and
// reports the outcome in the status line.
void saveScreenshot(Controller& c, const QString& directory);

// With QUORVALAN_SCANNER_SCREENSHOT_DIR set: applies
// QUORVALAN_SCANNER_SCREENSHOT_SIZE and binds Ctrl+Shift+P to saveScreenshot.
void enableScreenshotHotkey(Controller& c);

}  // namespace qv::ui
