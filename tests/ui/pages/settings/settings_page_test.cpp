/*
 * Tests the settings page of an opened main window with Google Test and QTest. Each test sets the
 * fixture's key fields (secret, locked, noService) or prefs() before open(), so the page's first
 * read already sees them. It then finds page widgets by object name and clicks them. Because the
 * key, keyring and preference work land later, it waits with qWaitFor until the page texts, the
 * sidebar and the store agree. Tests that change the theme set the application back to Light
 * before they end, so later tests do not inherit their palette.
 */
#include <chrono>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "settings/settings.h"
#include "theme/brand.h"
#include "ui/dialogs/sign_in_dialog.h"
#include "ui/widgets/badge_pill.h"
#include "ui/widgets/segmented_control.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/toast.h"
#include "ui/window/window_fixture.h"

namespace qv::ui {
namespace {

using namespace std::chrono_literals;

// Adds lookups of settings-page widgets by object name on top of WindowTest, so each test reads
// the heading, hint, buttons and badges without repeating the search.
class SettingsPageTest : public testing::WindowTest {
protected:
    // Searches the settings page's descendants by type and object name. A miss records a non-fatal
    // failure naming the object, and the null pointer still goes back to the caller.
    template <typename T>
    T* find(const char* name) {
        auto* found = c().settingsPage->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString heading() { return find<QLabel>("accountHeading")->text(); }
    QString hint() { return find<ThemedText>("accountHint")->text(); }
    QPushButton* manage() { return find<QPushButton>("manageKey"); }
    QPushButton* disconnect() { return find<QPushButton>("disconnectKey"); }
    QPushButton* unlock() { return find<QPushButton>("unlockKeyring"); }
    // Collects the text of each BadgePill under the badge slot, in tree order. An empty list means
    // no badge is shown, as when no key is configured.
    QStringList badges() {
        QStringList texts;
        // Not a QObject type of its own: findChildren would match any widget.
        for (auto* child : find<QWidget>("accountBadgeSlot")->findChildren<QWidget*>()) {
            if (auto* pill = dynamic_cast<BadgePill*>(child)) texts << pill->label()->text();
        }
        return texts;
    }
    // Searches under the main window rather than the settings page, and returns null when no
    // SignInDialog is found there.
    SignInDialog* signInDialog() { return c().window->findChild<SignInDialog*>(); }
};

// One round trip: sign in through the modal dialog, then disconnect. After each step the page, the
// sidebar heading and keys_->stored() must agree.
TEST_F(SettingsPageTest, SignInAndDisconnectFromThePageTakeEffectEverywhereAtOnce) {
    MainWindow& w = open();
    w.show();
    c().showSettingsPage();
    EXPECT_EQ(heading(), QStringLiteral("Not signed in"));
    EXPECT_EQ(hint(), QStringLiteral("Connect an API key to enable vendor and device lookups."));
    EXPECT_EQ(manage()->text(), QStringLiteral("Sign in"));
    EXPECT_FALSE(disconnect()->isEnabled());
    EXPECT_TRUE(badges().isEmpty());

    // The dialog must already exist when click returns, so the Sign in button opens it without a
    // blocking exec.
    manage()->click();
    SignInDialog* dialog = signInDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    QTest::keyClicks(dialog->keyEntry(), QStringLiteral("qv_live_abc"));
    dialog->saveButton()->click();
    // Saving the key finishes after the click, so the test waits up to 5 s for the heading instead
    // of reading it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heading() == QStringLiteral("API key configured"); }, 5000));
    EXPECT_EQ(hint(), QStringLiteral("Vendor and device lookups are available when the service responds."));
    EXPECT_EQ(manage()->text(), QStringLiteral("Change API key"));
    EXPECT_TRUE(disconnect()->isEnabled());
    EXPECT_EQ(badges(), QStringList{QStringLiteral("Configured")});
    EXPECT_EQ(c().sidebarStatusHeading->text(), QStringLiteral("API key configured"));
    // The stored key is exactly the text typed into the dialog's entry.
    EXPECT_EQ(keys_->stored(), "qv_live_abc");

    // Changing the key starts from the stored one.
    manage()->click();
    ASSERT_NE(signInDialog(), nullptr);
    EXPECT_EQ(signInDialog()->keyEntry()->text(), QStringLiteral("qv_live_abc"));
    signInDialog()->cancelButton()->click();

    // Disconnect runs asynchronously like saving. Afterwards stored() is nullopt, not an empty
    // string.
    disconnect()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heading() == QStringLiteral("Not signed in"); }, 5000));
    EXPECT_EQ(manage()->text(), QStringLiteral("Sign in"));
    EXPECT_FALSE(disconnect()->isEnabled());
    EXPECT_TRUE(badges().isEmpty());
    EXPECT_EQ(c().sidebarStatusHeading->text(), QStringLiteral("Not signed in"));
    EXPECT_EQ(keys_->stored(), std::nullopt);
}

// A key in a locked keyring: the page and the sidebar say so and offer
// Unlock; activating the window or scanning never asks the keyring to unlock.
TEST_F(SettingsPageTest, ALockedKeyringOffersUnlockAndNothingElseAsks) {
    // Set before open(), so the window's first key read meets a locked keyring that does hold a
    // secret.
    keys_->secret = "qv_live_later";
    keys_->locked = true;
    MainWindow& w = open();
    w.show();
    c().showSettingsPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heading() == QStringLiteral("Keyring locked"); }, 5000));
    EXPECT_TRUE(unlock()->isVisible());
    EXPECT_EQ(c().sidebarStatusHeading->text(), QStringLiteral("Keyring locked"));
    EXPECT_TRUE(c().sidebarStatusDetail->text().contains(QStringLiteral("<a href=\"unlock\">Unlock</a>")));
    for (int i = 0; i < 3; ++i) c().store->RefreshAPIKey();  // as window activations do
    // WaitUntilAPIKeyIdle lets all three refreshes finish, and sendPostedEvents delivers their
    // results. Any unlock request they made would then show in keys_->unlocks.
    ASSERT_TRUE(c().store->WaitUntilAPIKeyIdle(30s));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(keys_->unlocks, 0);

    // Only this explicit click asks the keyring to unlock, so unlocks becomes exactly 1. The
    // revealed key then turns both the page and the sidebar to the configured state.
    unlock()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heading() == QStringLiteral("API key configured"); }, 5000));
    EXPECT_EQ(keys_->unlocks, 1);
    EXPECT_FALSE(unlock()->isVisible());
    EXPECT_EQ(c().sidebarStatusHeading->text(), QStringLiteral("API key configured"));
}

TEST_F(SettingsPageTest, WithoutAKeyringServiceThePageSaysWhatToInstall) {
    // A non-empty noService makes the keyring report this error text. The page must turn it into
    // the No keyring service state.
    keys_->noService = "The name org.freedesktop.secrets was not provided by any .service files";
    MainWindow& w = open();
    w.show();
    c().showSettingsPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heading() == QStringLiteral("No keyring service"); }, 5000));
    // Checked by substring, and a failure prints the whole hint.
    EXPECT_TRUE(hint().contains(QStringLiteral("install and start gnome-keyring"))) << hint().toStdString();
    // With no keyring service there is nothing to unlock, so the button stays hidden.
    EXPECT_FALSE(unlock()->isVisible());
    EXPECT_EQ(c().sidebarStatusHeading->text(), QStringLiteral("No keyring service"));
}

// A key of an older version, in the clear, goes on Disconnect even when no
// keyring answers; the toast says what could not be removed.
TEST_F(SettingsPageTest, DisconnectRemovesTheClearCopyWhenNoKeyringAnswers) {
    // The key goes straight into the plain preference before the window opens. The page therefore
    // counts it as configured even though no keyring answers.
    ASSERT_TRUE(prefs()->SetText("quorvalan.apiKey", "qv_live_legacy"));
    keys_->noService = "Cannot autolaunch D-Bus without X11 $DISPLAY";
    MainWindow& w = open();
    w.show();
    c().showSettingsPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heading() == QStringLiteral("API key configured"); }, 5000));
    disconnect()->click();
    // Once the preference copy is removed, the heading falls back to the keyring's own state,
    // which here is no service.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heading() == QStringLiteral("No keyring service"); }, 5000));
    EXPECT_FALSE(prefs()->Has("quorvalan.apiKey"));
    // The removal from the keyring fails, so the toast must say that only the preference copy
    // went.
    ASSERT_TRUE(c().toast);
    EXPECT_TRUE(c().toast->label()->text().contains(QStringLiteral("removed from the preferences but not from the keyring")))
        << c().toast->label()->text().toStdString();
}

// Checks that the control starts from the stored theme text, and that a click both stores the new
// choice and repaints the window.
TEST_F(SettingsPageTest, ThemeChoiceStartsFromTheStoredTextAndRecoloursTheWindowAtOnce) {
    // Each pair is a stored text and the segment the control must show. An empty text, or an
    // unknown one such as sepia, falls back to segment 0, the same as system.
    for (const auto& [stored, index] : {std::pair{"", 0}, {"system", 0}, {"light", 1}, {"dark", 2}, {"sepia", 0}}) {
        // A separate Store over the same prefs writes the theme before open(). value() throws if
        // that write failed, which ends the test.
        settings::Store(prefs(), keys_).SetTheme(stored).value();
        open();
        EXPECT_EQ(find<SegmentedControl>("themeChoice")->selected(), index) << stored;
        // Destroys the window so the next open() builds a new one that reads the stored text
        // again.
        window_.reset();
    }
    settings::Store(prefs(), keys_).SetTheme("light").value();
    MainWindow& w = open();
    w.show();
    auto* choice = find<SegmentedControl>("themeChoice");
    EXPECT_EQ(choice->accessibleName(), QStringLiteral("App appearance"));
    // Kept so the test can prove Dark changes the palette itself, not only the stored text.
    const QColor lightBackground = w.palette().color(QPalette::Window);

    // Segment 2 is Dark, matching the table above.
    choice->button(2)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return c().store->Theme() == "dark"; }, 5000));
    EXPECT_EQ(theme::currentVariant(), theme::Variant::Dark);
    EXPECT_EQ(w.palette().color(QPalette::Window), theme::color("background", true));
    EXPECT_NE(w.palette().color(QPalette::Window), lightBackground);

    choice->button(0)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return c().store->Theme() == "system"; }, 5000));
    EXPECT_EQ(theme::currentVariant(), theme::Variant::System);
    // Sets the application back to the Light variant, so tests that run later do not start from
    // System.
    theme::applyVariant(*qApp, theme::Variant::Light);
}

// The end-of-scan report reads this stored choice before it sends anything.
TEST_F(SettingsPageTest, ReportingSwitchStartsOnAndStoresEveryChange) {
    guardReports = false;
    open();
    auto* reporting = find<QCheckBox>("communityReporting");
    // With no stored choice, the switch starts on.
    EXPECT_TRUE(reporting->isChecked()) << "on when never set";
    // The switch shows no text of its own; assistive tools get its accessible name instead.
    EXPECT_TRUE(reporting->text().isEmpty());
    EXPECT_EQ(reporting->accessibleName(), QStringLiteral("Help improve device detection"));
    // Each choice holds from the click; the writer stores it after.
    reporting->click();
    // Reads false straight after the click, and still false once WaitForWrites has flushed the
    // write to the preferences.
    EXPECT_FALSE(c().store->CommunityReportingEnabled());
    ASSERT_TRUE(c().store->WaitForWrites(std::chrono::seconds(30)));
    EXPECT_FALSE(c().store->CommunityReportingEnabled());
    reporting->click();
    EXPECT_TRUE(c().store->CommunityReportingEnabled());
    ASSERT_TRUE(c().store->WaitForWrites(std::chrono::seconds(30)));

    // Stores off through the store directly, then rebuilds the window. The new switch must start
    // unchecked from the stored value.
    c().store->SetCommunityReportingEnabled(false).value();
    window_.reset();
    open();
    EXPECT_FALSE(find<QCheckBox>("communityReporting")->isChecked());
}

// The writes run after the click returns; a late failure still reaches the
// user, and the switch goes back to what is stored.
TEST_F(SettingsPageTest, ChoicesThatCannotBeStoredSaySoAfterTheClick) {
    guardReports = false;
    MainWindow& w = open();
    w.show();
    // A folder where the preference file belongs makes every write fail.
    QFile::remove(dir_.filePath("prefs.json"));
    // mkpath leaves prefs.json as a folder that is not empty, so the file cannot be written or
    // replaced for the rest of the test.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("prefs.json/taken")));
    // Waits up to 5 s for the current toast to start with the given words, because each failure is
    // reported after its click returns.
    const auto toastSays = [&](const QString& text) {
        return QTest::qWaitFor([&] { return c().toast && c().toast->label()->text().startsWith(text); }, 5000);
    };

    auto* reporting = find<QCheckBox>("communityReporting");
    reporting->click();
    EXPECT_FALSE(reporting->isChecked()) << "the click shows at once";
    EXPECT_TRUE(toastSays(QStringLiteral("Could not save the choice: settings: cannot save the preferences")));
    // Once the write fails, the switch goes back to checked, the value still stored.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reporting->isChecked(); }, 5000));

    find<SegmentedControl>("themeChoice")->button(2)->click();
    EXPECT_TRUE(toastSays(QStringLiteral("Could not save the theme: settings: cannot save the preferences")));
    // The failed theme write leaves the store at system.
    EXPECT_EQ(c().store->Theme(), "system");
    // Sets the application back to Light, since the click changed the live variant before the
    // write failed.
    theme::applyVariant(*qApp, theme::Variant::Light);
}

TEST_F(SettingsPageTest, AboutOpensTheDocumentationAndTheLicences) {
    open();
    QPushButton* docs = nullptr;
    QPushButton* licenses = nullptr;
    // Finds the two About buttons by their visible text.
    for (auto* b : c().settingsPage->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Documentation")) docs = b;
        if (b->text() == QStringLiteral("Licenses")) licenses = b;
    }
    ASSERT_NE(docs, nullptr);
    ASSERT_NE(licenses, nullptr);
    docs->click();
    // opened collects the URLs the window asked to open. The Documentation button asks for exactly
    // one.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://quorvalan.com/docs")});

    QString title;
    // The licences dialog is modal, so click does not return until it closes. A zero timer posted
    // first fires inside the dialog's own event loop, reads its title and closes it.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            dialog->close();
        }
    });
    licenses->click();
    // title stays empty unless a modal QDialog was active when the timer fired.
    EXPECT_EQ(title, QStringLiteral("Third-party licenses"));
}

}  // namespace
}  // namespace qv::ui
