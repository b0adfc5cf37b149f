/*
 * Tests the screenshot support: parsing a width-by-height size text, naming the file from the
 * local time to the second, and saving a grab of the window into a directory the save creates.
 * Each save or failure reports on the controller's status line, so the tests read their results
 * back from it. Two environment variables set before the window opens turn on the Ctrl+Shift+P
 * hotkey and an opening size, and TearDown clears both so no later window inherits them.
 */
#include "ui/window/screenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "ui/pages/overview/scan_status_line.h"
#include "ui/window/window_fixture.h"

namespace qv::ui {
namespace {

using testing::WindowTest;

TEST(ParseSizeSpec, AcceptsTwoPositiveNumbersAroundX) {
    // The parser is loose about case and spacing: an upper-case X, spaces around either side and
    // even a doubled x all give 1600x1000.
    for (const char* valid : {"1600x1000", "1600X1000", "1600 x 1000", "1600xx1000", " 1600x1000 "}) {
        EXPECT_EQ(parseSizeSpec(QString::fromLatin1(valid)), QSize(1600, 1000)) << valid;
    }
    // A lone number, a third number, zero, letters, an empty text, a sign or a decimal point each
    // yield no size.
    for (const char* invalid : {"1600", "1600x1000x2", "0x800", "axb", "", "x", "-5x10", "16.5x10"}) {
        EXPECT_EQ(parseSizeSpec(QString::fromLatin1(invalid)), std::nullopt) << invalid;
    }
}

TEST(ScreenshotFileName, WritesTheLocalTimeToTheSecond) {
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 2));
    // Every field is zero-padded to a fixed width, so two saves within one second share a name.
    EXPECT_EQ(screenshotFileName(when), QStringLiteral("quorvalan-scanner-20260307-090502.png"));
}

class ScreenshotTest : public WindowTest {
protected:
    void TearDown() override {
        qunsetenv("QUORVALAN_SCANNER_SCREENSHOT_DIR");
        qunsetenv("QUORVALAN_SCANNER_SCREENSHOT_SIZE");
    }
    // The whole status: a long one is shortened on the line, whole in its tooltip.
    QString status() {
        return c().statusLine->text();
    }
};

TEST_F(ScreenshotTest, SavesTheWindowAsAPngInANewDirectory) {
    MainWindow& w = open();
    w.show();
    // Neither level of this path exists yet, so the save must create both.
    const QString dir = dir_.filePath(QStringLiteral("shots/nested"));
    saveScreenshot(c(), dir);
    ASSERT_TRUE(status().startsWith(QStringLiteral("Screenshot saved to ") + dir + QStringLiteral("/quorvalan-scanner-")))
        << status().toStdString();
    // The saved path is whatever follows the prefix, and the image read back from it must match a
    // fresh grab of the window.
    const QString path = status().mid(QStringLiteral("Screenshot saved to ").size());
    const QImage image(path);
    EXPECT_EQ(image.size(), w.grab().size());

    // Within the same second the name repeats and the file is replaced.
    const QString first = status();
    saveScreenshot(c(), dir);
    // The second save may cross into the next second and take a new name, so the replacement is
    // checked only when the status repeats.
    if (status() == first) {
        EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 1);
        EXPECT_EQ(QImage(path).size(), image.size());
    }
}

TEST_F(ScreenshotTest, ReportsADirectoryOrFileThatCannotBeMade) {
    open();
    QFile blocker(dir_.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where a directory is needed, so creating the directory fails and the
    // failure lands on the status line.
    saveScreenshot(c(), blocker.fileName() + QStringLiteral("/sub"));
    EXPECT_TRUE(status().startsWith(QStringLiteral("screenshot: "))) << status().toStdString();

    // Folders where this second's and the next second's files would go.
    const QString taken = dir_.filePath(QStringLiteral("taken"));
    const QDateTime now = QDateTime::currentDateTime();
    // Each folder bears the exact name a screenshot would take now or one second later, so
    // whichever second the save lands in, opening its file fails.
    for (int s : {0, 1}) ASSERT_TRUE(QDir(taken).mkpath(screenshotFileName(now.addSecs(s))));
    saveScreenshot(c(), taken);
    EXPECT_TRUE(status().startsWith(QStringLiteral("screenshot: open "))) << status().toStdString();
}

TEST_F(ScreenshotTest, HotkeySavesWhenTheDirectoryIsSet) {
    qputenv("QUORVALAN_SCANNER_SCREENSHOT_DIR", dir_.filePath(QStringLiteral("hot")).toUtf8());
    qputenv("QUORVALAN_SCANNER_SCREENSHOT_SIZE", " 900x300 ");
    MainWindow& w = open();
    EXPECT_EQ(w.size(), QSize(900, 300).expandedTo(w.minimumSizeHint())) << "raised to the content's minimum";
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(status().startsWith(QStringLiteral("Screenshot saved to "))) << status().toStdString();
}

TEST_F(ScreenshotTest, AMalformedSizeIsReportedAndIgnored) {
    qputenv("QUORVALAN_SCANNER_SCREENSHOT_DIR", dir_.path().toUtf8());
    qputenv("QUORVALAN_SCANNER_SCREENSHOT_SIZE", "big\"x");
    MainWindow& w = open();
    EXPECT_EQ(w.size(), QSize(1120, 660));
    EXPECT_EQ(status(), QStringLiteral(
                            "screenshot: ignoring QUORVALAN_SCANNER_SCREENSHOT_SIZE=\"big\\\"x\" (want WxH, e.g. 1600x1000)"));
}

TEST_F(ScreenshotTest, WithoutTheDirectoryTheHotkeyDoesNothing) {
    qputenv("QUORVALAN_SCANNER_SCREENSHOT_SIZE", "900x300");
    MainWindow& w = open();
    EXPECT_EQ(w.size(), QSize(1120, 660)) << "the size is not read either";
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(status(), QStringLiteral("Ready for your first scan"));
}

}  // namespace
}  // namespace qv::ui
