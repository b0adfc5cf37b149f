#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <string>

#include "settings/settings.h"
#include "ui/pages/extract/extract_model.h"
#include "ui/pages/extract/extract_page.h"
#include "ui/window/background.h"
#include "ui/window/window_fixture.h"

namespace qv::ui::testing {

// A window signed in to the lookup service at `baseURL`, on the extract page.
class ExtractPageTest : public WindowTest {
protected:
    void TearDown() override {
        window_.reset();
        ASSERT_TRUE(waitForBackground(std::chrono::seconds(5)));
        QCoreApplication::processEvents();
    }

    ExtractPage& openSignedIn(const std::string& baseURL, const std::string& key = "qv_live_test") {
        settings::Store store(prefs(), keys_);
        EXPECT_TRUE(store.SetBaseURL(baseURL));
        EXPECT_TRUE(store.SetAPIKey(key));
        open();
        c().onExtractText();
        return page();
    }

    ExtractPage& page() { return *static_cast<ExtractPage*>(c().extractPage); }

    // Pastes `text` and presses "Extract and look up".
    void start(const QString& text) {
        page().input()->setPlainText(text);
        QTest::mouseClick(page().extractButton(), Qt::LeftButton);
    }
    // start(), then waits for the outcome.
    void extract(const QString& text) {
        start(text);
        ASSERT_TRUE(waitUntil([&] { return !page().extracting(); })) << status().toStdString();
    }

    QString status() { return page().status()->text(); }
    QString statusImportance() { return page().status()->property("importance").toString(); }

    // The texts of one column of the visible rows, in order.
    QStringList column(int col) {
        QStringList out;
        const ExtractModel& m = *page().model();
        for (int row = 0; row < m.rowCount(); ++row) out << m.data(m.index(row, col), Qt::DisplayRole).toString();
        return out;
    }
};

}  // namespace qv::ui::testing
