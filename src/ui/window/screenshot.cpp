/*
 * Provides a screenshot hotkey controlled by two environment variables. enableScreenshotHotkey
 * does nothing unless the directory variable is set. It then optionally resizes the window from
 * the size variable and binds Ctrl+Shift+P. Each press calls saveScreenshot, which creates the
 * directory, names the file after the current local time and writes the window's grabbed image as
 * a PNG. Every failure is reported in the status line with a "screenshot: " prefix.
 */
#include "ui/window/screenshot.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QShortcut>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/quote.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"

namespace qv::ui {
namespace {

constexpr auto kDirVariable = "QUORVALAN_SCANNER_SCREENSHOT_DIR";
constexpr auto kSizeVariable = "QUORVALAN_SCANNER_SCREENSHOT_SIZE";

// Values are trimmed, so a variable holding only white space counts as unset.
QString environment(const char* name) { return qEnvironmentVariable(name).trimmed(); }

void fail(Controller& c, const QString& error) { c.setStatus(QStringLiteral("screenshot: ") + error); }

}  // namespace

std::optional<QSize> parseSizeSpec(const QString& text) {
    static const QRegularExpression separator(QStringLiteral("[xX]"));
    // Worked through: "1600 x 1000" splits into "1600 " and " 1000", which trim to 1600 x 1000.
    // "1600x" leaves one piece and "1x2x3" leaves three, so both give nullopt. "0x5" parses but
    // fails the positive check.
    const QStringList pieces = text.split(separator, Qt::SkipEmptyParts);
    if (pieces.size() != 2) return std::nullopt;
    bool widthOk = false;
    bool heightOk = false;
    const int width = pieces[0].trimmed().toInt(&widthOk, 10);
    const int height = pieces[1].trimmed().toInt(&heightOk, 10);
    if (!widthOk || !heightOk || width <= 0 || height <= 0) return std::nullopt;
    return QSize(width, height);
}

QString screenshotFileName(const QDateTime& when) {
    return QStringLiteral("quorvalan-scanner-%1.png").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

void saveScreenshot(Controller& c, const QString& directory) {
    std::error_code ec;
    const std::filesystem::path dir = directory.toStdString();
    std::filesystem::create_directories(dir, ec);
    if (!ec) {
        // A failure to set permissions is cleared and not reported. Only a failure to create the
        // directory ends the save.
        std::filesystem::permissions(dir, std::filesystem::perms(0755), ec);
        ec.clear();
    }
    if (ec) {
        fail(c, QStringLiteral("mkdir %1: %2").arg(directory, QString::fromStdString(ec.message())));
        return;
    }
    // Names have one-second resolution, and the file is opened with Truncate, so a second press in
    // the same second replaces the earlier image.
    const QString path = QString::fromStdString((dir / screenshotFileName(QDateTime::currentDateTime()).toStdString()).string());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(c, QStringLiteral("open %1: %2").arg(path, file.errorString()));
        return;
    }
    // The grab is taken only after the file opens, so an image is never rendered for a path that
    // cannot be written.
    const QImage image = c.window->grab().toImage();
    if (!image.save(&file, "PNG")) {
        fail(c, QStringLiteral("encode %1: %2").arg(path, file.errorString()));
        return;
    }
    c.setStatus(QStringLiteral("Screenshot saved to ") + path);
}

void enableScreenshotHotkey(Controller& c) {
    const QString directory = environment(kDirVariable);
    if (directory.isEmpty()) return;
    const QString sizeText = environment(kSizeVariable);
    if (!sizeText.isEmpty()) {
        if (const std::optional<QSize> size = parseSizeSpec(sizeText)) {
            // The requested size is grown to the minimum size hint, as NewWindow does for the
            // stored size.
            c.window->resize(size->expandedTo(c.window->minimumSizeHint()));
        } else {
            c.setStatus(QStringLiteral("screenshot: ignoring %1=%2 (want WxH, e.g. 1600x1000)")
                            .arg(QLatin1String(kSizeVariable), QString::fromStdString(quote(sizeText.toStdString()))));
        }
    }
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), c.window);
    // The directory is captured by value at setup, so later changes to the variable have no
    // effect.
    QObject::connect(shortcut, &QShortcut::activated, c.window, [&c, directory] { saveScreenshot(c, directory); });
}

}  // namespace qv::ui
