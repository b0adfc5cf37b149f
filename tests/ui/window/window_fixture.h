#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

#include "settings/fake_credentials.h"
#include "settings/preferences.h"
#include "ui/window/main_window.h"
#include "ui/window/new_window.h"

namespace qv::ui::testing {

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
        deps.apiKeyEntry = keys_;
        window_ = NewWindow(*qApp, std::move(deps));
        Controller& c = window_->controller();
        c.confirm = [this](const QString& title, const QString& question) {
            questions.push_back(title + QStringLiteral(" | ") + question);
            return answer;
        };
        c.inform = [this](const QString& title, const QString&) { notices.push_back(title); };
        c.openURL = [this](const QUrl& url) { opened.push_back(url.toString()); };
        return *window_;
    }

    Controller& c() { return window_->controller(); }

    QTemporaryDir dir_;
    std::shared_ptr<settings::testing::FakeCredentialEntry> keys_ =
        std::make_shared<settings::testing::FakeCredentialEntry>();
    std::shared_ptr<settings::Preferences> prefs_;
    std::unique_ptr<MainWindow> window_;

    bool answer = false;
    QStringList questions;
    QStringList notices;
    QStringList opened;
};

}  // namespace qv::ui::testing
