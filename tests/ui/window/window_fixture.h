#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include "settings/fake_credentials.h"
#include "settings/preferences.h"
#include "settings/settings.h"
#include "ui/scan/scripted_scan.h"
#include "ui/window/background.h"
#include "ui/window/main_window.h"
#include "ui/window/new_window.h"

namespace qv::ui::testing {

// Runs the event loop until `done` holds or 15 seconds pass (CI machines
// may be loaded).
inline bool waitUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// A window over a fresh preference file and an in-memory key store, with the
// desktop seams recorded instead of acted on.
class WindowTest : public ::testing::Test {
protected:
    std::shared_ptr<settings::Preferences> prefs() {
        if (!prefs_) prefs_ = settings::Preferences::Open(dir_.filePath("prefs.json").toStdString()).value();
        return prefs_;
    }

    MainWindow& open(WindowDeps deps = {}) {
        deps.prefs = prefs();
        // Community reports go to the built-in public address unless a
        // service is named: a test that names none reports nothing.
        if (guardReports) {
            settings::Store store(prefs(), keys_);
            if (store.BaseURL().empty()) store.SetCommunityReportingEnabled(false).value();
        }
        deps.apiKeyEntry = keys_;
        // Tests never discover the machine's real network.
        if (!deps.scanSource) deps.scanSource = ScriptedScan({}).source();
        window_ = NewWindow(*qApp, std::move(deps));
        Controller& c = window_->controller();
        c.confirm = [this](const QString& title, const QString& question) {
            questions.push_back(title + QStringLiteral(" | ") + question);
            return answer;
        };
        c.inform = [this](const QString& title, const QString& text) {
            notices.push_back(title);
            noticeTexts.push_back(text);
        };
        c.openURL = [this](const QUrl& url) -> std::expected<void, Error> {
            opened.push_back(url.toString());
            if (browserMissing) return std::unexpected(Error("ui: no browser"));
            return {};
        };
        c.showError = [this](const QString& title, const QString& text) { errors.push_back(title + QStringLiteral(" | ") + text); };
        c.chooseSaveFile = [this](const QString& suggested) {
            suggestedNames.push_back(suggested);
            return saveAs;
        };
        return *window_;
    }

    Controller& c() { return window_->controller(); }

    // Opens the window on screen.
    void openShown(WindowDeps deps = {}) {
        open(std::move(deps));
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    // Ends the window's background work, so that none outlives the test.
    void endBackgroundWork() {
        if (window_) c().lifetime.cancel();
        ASSERT_TRUE(waitForBackground(std::chrono::seconds(5)));
        QCoreApplication::processEvents();
    }

    // Off only for a test of the reporting switch itself, which scans nothing.
    bool guardReports = true;
    QTemporaryDir dir_;
    std::shared_ptr<settings::testing::FakeCredentialEntry> keys_ =
        std::make_shared<settings::testing::FakeCredentialEntry>();
    std::shared_ptr<settings::Preferences> prefs_;
    std::unique_ptr<MainWindow> window_;

    bool answer = false;
    bool browserMissing = false;
    QStringList questions;
    QStringList notices;
    QStringList noticeTexts;
    QStringList opened;
    QStringList errors;
    QStringList suggestedNames;
    QString saveAs;  // the save dialog's answer; empty cancels
};

}  // namespace qv::ui::testing
