/*
 * Tests the update banner. showUpdateOffer fills it with a version and an address, its push button
 * opens the address through the fixture's recorded openURL, and its tool button hides it. A window
 * given a latestRelease dependency calls it off the interface thread once shown, and shows the
 * banner only when an offer comes back.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <thread>

#include "product/metadata.h"
#include "settings/settings.h"
#include "ui/widgets/themed_text.h"
#include "ui/window/update_banner.h"
#include "ui/window/window_fixture.h"

namespace qv::ui {
namespace {

using testing::WindowTest;

TEST_F(WindowTest, BannerAnnouncesTheReleaseOpensItAndCloses) {
    MainWindow& w = open();
    w.show();
    showUpdateOffer(c(), {"1.2.0-beta", "https://quorvalan.com/downloads/1.2.0"});
    EXPECT_TRUE(c().updateBanner->isVisible());
    EXPECT_EQ(c().updateBannerText->text(),
              QStringLiteral("Quorvalan Scanner 1.2.0-beta is available ,  you're on %1.")
                  .arg(QLatin1String(product::kAppVersion)));

    c().updateBanner->findChild<QPushButton*>()->click();
    // The fixture records the address instead of starting a browser.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://quorvalan.com/downloads/1.2.0")});

    c().updateBanner->findChild<QToolButton*>()->click();
    EXPECT_FALSE(c().updateBanner->isVisible());
}

TEST_F(WindowTest, BannerOpensOnlyWebAddresses) {
    open().show();
    // Each of these fails to parse, uses a scheme other than the web's, lacks a host or is empty,
    // and none may reach openURL.
    for (const char* address : {"http://[not a url", "file:///etc/passwd", "javascript:alert(1)", "smb://host/share",
                                "https://", ""}) {
        showUpdateOffer(c(), {"2.0.0", address});
        c().updateBanner->findChild<QPushButton*>()->click();
    }
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QStringLiteral(", ")).toStdString();
}

TEST_F(WindowTest, CheckRunsOffTheInterfaceThreadWithTheStoredBaseURL) {
    settings::Store(prefs(), keys_).SetBaseURL("http://127.0.0.1:9").value();
    std::atomic<bool> offThread{false};
    std::string askedBaseURL;
    const auto ui = std::this_thread::get_id();
    WindowDeps deps;
    // Runs on whichever thread the window chooses, so it records the thread and the base URL for
    // the checks after the wait.
    deps.latestRelease = [&](const Context&, const std::string& baseURL) -> std::optional<UpdateOffer> {
        offThread = std::this_thread::get_id() != ui;
        askedBaseURL = baseURL;
        return UpdateOffer{"1.3.0", "https://quorvalan.com/downloads"};
    };
    MainWindow& w = open(deps);
    w.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return c().updateBanner->isVisible(); }, 5000));
    EXPECT_TRUE(offThread);
    EXPECT_EQ(askedBaseURL, "http://127.0.0.1:9");
    EXPECT_EQ(c().updateBannerURL, QStringLiteral("https://quorvalan.com/downloads"));
}

TEST_F(WindowTest, NoNewerReleaseLeavesTheBannerHidden) {
    std::atomic<bool> asked{false};
    WindowDeps deps;
    deps.latestRelease = [&](const Context&, const std::string&) -> std::optional<UpdateOffer> {
        asked = true;
        return std::nullopt;
    };
    MainWindow& w = open(deps);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.load(); }, 5000));
    // The answer reaches the window through the event loop, so a short wait gives a wrongly shown
    // banner time to appear before the check.
    QTest::qWait(50);
    EXPECT_FALSE(c().updateBanner->isVisible());
}

}  // namespace
}  // namespace qv::ui
