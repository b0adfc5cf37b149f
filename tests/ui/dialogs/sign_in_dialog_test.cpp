/*
 * Drives the sign-in dialog over a settings store whose keyring is a fake credential entry. It
 * covers the initial state, refusal of blank keys, the saving state and its cancellation, keyring
 * failures and their wording, a cancel that arrives after the keyring already stored the key, and
 * the signup link. The fixture counts calls to the after-save callback and records the URLs the
 * dialog asks to open. Tests therefore judge outcomes through those counters, the fake entry and
 * the store, not only through the dialog.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "settings/fake_credentials.h"
#include "settings/settings.h"
#include "ui/dialogs/sign_in_dialog.h"
#include "ui/widgets/announced.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

using settings::testing::FakeCredentialEntry;

using namespace std::chrono_literals;

// Each test gets a scratch preference file and one fake keyring behind one Store. Tests that need
// another keyring behaviour replace keys_ and store_ before opening a dialog, because a store
// keeps the entry it was built with.
class SignInDialogTest : public ::testing::Test {
protected:
    SignInDialogTest() {
        prefs_ = settings::Preferences::Open(dir_.filePath("prefs.json").toStdString()).value();
        store_ = std::make_shared<settings::Store>(prefs_, keys_);
    }

    // A dialog over the parent, open and modal as the application shows it.
    SignInDialog& open() {
        // Parented to parent_, so the fixture's destruction deletes any dialog still alive.
        // dialog_ is a QPointer, so it can be tested after the dialog closes or is deleted. The
        // first callback counts completed saves; the second records URLs instead of opening them.
        dialog_ = new SignInDialog(&parent_, store_, [this] { ++afterSaves_; }, [this](const QUrl& url) {
            opened_ << url.toString();
        });
        // open() shows the dialog window-modal and returns at once, unlike exec(), so the test
        // keeps control.
        dialog_->open();
        return *dialog_;
    }
    void type(const QString& key) {
        // Cleared first so each call replaces the text; keyClicks then sends key events as a user
        // would, so the dialog's edit handling runs.
        dialog_->keyEntry()->clear();
        QTest::keyClicks(dialog_->keyEntry(), key);
    }

    QTemporaryDir dir_;
    std::shared_ptr<FakeCredentialEntry> keys_ = std::make_shared<FakeCredentialEntry>();
    std::shared_ptr<settings::Preferences> prefs_;
    std::shared_ptr<settings::Store> store_;
    QWidget parent_;
    QPointer<SignInDialog> dialog_;
    int afterSaves_ = 0;
    QStringList opened_;
};

TEST_F(SignInDialogTest, StartsFromTheStoredKeyMaskedWithAHintOfItsShape) {
    // The key is stored before the dialog exists, so the dialog must read it from the store.
    store_->SetAPIKey("qv_live_stored").value();
    SignInDialog& d = open();
    EXPECT_EQ(d.keyEntry()->text(), QStringLiteral("qv_live_stored"));
    EXPECT_EQ(d.keyEntry()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.keyEntry()->placeholderText(), QStringLiteral("qv_live_…"));
    EXPECT_EQ(d.keyEntry()->accessibleName(), QStringLiteral("API key"));
    EXPECT_EQ(d.errorLine()->text(), QString());
    // The dialog's size is kSize, grown where needed to fit its minimum size hint.
    EXPECT_EQ(d.size(), SignInDialog::kSize.expandedTo(d.minimumSizeHint()));
    EXPECT_TRUE(d.windowTitle().isEmpty());
    EXPECT_EQ(d.accessibleName(), QStringLiteral("Connect your API key"));
    EXPECT_EQ(d.saveButton()->text(), QStringLiteral("Save API key"));
    EXPECT_EQ(d.saveButton()->property("importance"), QStringLiteral("high"));
}

TEST_F(SignInDialogTest, RefusesABlankKeyAndStoresAnyOtherExactlyAsTyped) {
    // Both the empty and the whitespace-only key are refused by the dialog itself, and writes
    // stays 0 after the loop, so no keyring write is attempted.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        SignInDialog& d = open();
        type(blank);
        d.saveButton()->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.errorLine()->text(), QStringLiteral("Enter an API key to continue."));
        EXPECT_FALSE(d.saving());
        d.reject();
    }
    EXPECT_EQ(keys_->writes, 0);

    SignInDialog& d = open();
    // The surrounding spaces are kept: only the blank check trims, and the stored key is exactly
    // what was typed.
    type(QStringLiteral("  qv_live_spaced "));
    QTest::keyClick(d.keyEntry(), Qt::Key_Return);  // Enter saves
    // Saving completes asynchronously, so the test waits for the after-save callback rather than
    // checking right after the key press.
    ASSERT_TRUE(QTest::qWaitFor([&] { return afterSaves_ == 1; }, 5000));
    EXPECT_FALSE(dialog_ && dialog_->isVisible());
    EXPECT_EQ(keys_->stored(), "  qv_live_spaced ");
    EXPECT_EQ(store_->APIKey(), "  qv_live_spaced ");
}

TEST_F(SignInDialogTest, ShowsThatItIsSavingStaysResponsiveAndCanBeCancelled) {
    store_->SetAPIKey("qv_live_old").value();
    const Context unlock;
    // The fake write waits on this context, which this test never cancels, so the save stays in
    // progress until the dialog's Cancel.
    keys_->writeGate = unlock;  // the keyring waits for its unlock prompt
    SignInDialog& d = open();
    // A refused blank save comes first, so the test can check that starting a real save clears the
    // refusal's error.
    type(QStringLiteral(" "));
    d.saveButton()->click();
    type(QStringLiteral("qv_live_new"));
    d.saveButton()->click();
    EXPECT_TRUE(d.saving());
    EXPECT_EQ(d.errorLine()->text(), QString()) << "the earlier refusal no longer applies";
    EXPECT_FALSE(d.saveButton()->isEnabled());
    EXPECT_EQ(d.saveButton()->text(), QStringLiteral("Saving…"));
    EXPECT_TRUE(d.keyEntry()->isReadOnly());
    EXPECT_EQ(d.savingNote()->text(), QStringLiteral("Saving to your keyring…"));
    // A second note replaces the first when the save runs long; the test waits up to 5 s for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.savingNote()->text().startsWith(QStringLiteral("Waiting")); }, 5000))
        << "a long wait is explained";
    EXPECT_TRUE(d.cancelButton()->isEnabled());

    d.cancelButton()->click();
    EXPECT_FALSE(d.isVisible());
    // The abandoned save ends in the background. Waiting for it and flushing posted events makes
    // sure that a late completion would already have reached afterSaves_.
    ASSERT_TRUE(store_->WaitUntilAPIKeyIdle(30s));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(afterSaves_, 0);
    // The old key survives, because a cancelled save stores nothing.
    EXPECT_EQ(keys_->stored(), "qv_live_old");
    EXPECT_EQ(store_->APIKey(), "qv_live_old");
}

TEST_F(SignInDialogTest, AKeyringThatRefusesKeepsTheDialogOpenWithTheReason) {
    // Makes the fake refuse the write as a locked collection does.
    keys_->locked = true;
    SignInDialog& d = open();
    type(QStringLiteral("qv_live_new"));
    d.saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.saving(); }, 5000));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.errorLine()->text(),
              QStringLiteral("Your keyring stayed locked and did not store the key: secret service: the collection is "
                             "locked. If no unlock prompt appeared, your desktop cannot show one: unlock the keyring "
                             "in your password manager, then save again."));
    // The tooltip keeps the keyring's raw error next to the visible explanation.
    EXPECT_TRUE(d.errorLine()->toolTip().contains(QStringLiteral("the collection is locked")));
    // The same text is announced to assistive technology.
    EXPECT_EQ(testing::announced(&d), d.errorLine()->text());
    EXPECT_TRUE(d.saveButton()->isEnabled());
    EXPECT_EQ(afterSaves_, 0);

    // Once unlocked, pressing Save again on the same dialog succeeds, which shows the refusal left
    // the dialog usable.
    keys_->locked = false;
    d.saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return afterSaves_ == 1; }, 5000));
    EXPECT_EQ(keys_->stored(), "qv_live_new");
}

// The visible text names the cause, not only a tooltip: a user without a
// keyring service must learn that unlocking will not help.
TEST_F(SignInDialogTest, ARefusalNamesItsRealCause) {
    // noService makes the fake report that no keyring service exists, and failure makes it fail
    // with the given error. Each case rebuilds keys_ and store_, so nothing carries over from the
    // previous case.
    const struct {
        std::optional<std::string> noService;
        std::optional<Error> failure;
        QString text;
    } cases[] = {
        {"The name org.freedesktop.secrets was not provided by any .service files", std::nullopt,
         QStringLiteral("No keyring service answers, so the key cannot be stored. Install and start gnome-keyring "
                        "(or another Secret Service provider), then try again.")},
        {std::nullopt, Error("secret service: No such secret collection at path: /"),
         QStringLiteral("Your keyring did not store the key: secret service: No such secret collection at path: /")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        keys_ = std::make_shared<FakeCredentialEntry>();
        keys_->noService = c.noService;
        keys_->failure = c.failure;
        store_ = std::make_shared<settings::Store>(prefs_, keys_);
        SignInDialog& d = open();
        type(QStringLiteral("qv_live_new"));
        d.saveButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.saving(); }, 5000));
        EXPECT_EQ(d.errorLine()->text(), c.text);
        EXPECT_TRUE(d.errorLine()->wordWrap()) << "read in full, never elided";
        EXPECT_EQ(afterSaves_, 0);
        d.reject();
    }
}

// Whether the keyring then reports success or the cancellation, it holds the
// key: the window uses it and the user is told.
TEST_F(SignInDialogTest, ACancelThatComesTooLateSaysTheKeyWasSaved) {
    // Covers both ways a keyring may answer after a cancel: finishing as if nothing happened, or
    // storing the key and then reporting the cancellation. Either way the key counts as saved.
    for (const bool reportsCancel : {false, true}) {
        SCOPED_TRACE(reportsCancel);
        keys_ = std::make_shared<FakeCredentialEntry>();
        keys_->secret = "qv_live_old";
        store_ = std::make_shared<settings::Store>(prefs_, keys_);
        afterSaves_ = 0;
        const Context keyringAnswers;
        keys_->writeGate = keyringAnswers;
        keys_->finishesDespiteCancel = !reportsCancel;
        keys_->storesThenReportsCancel = reportsCancel;
        SignInDialog& d = open();
        type(QStringLiteral("qv_live_new"));
        d.saveButton()->click();
        ASSERT_TRUE(d.saving());
        // Waits until the fake has started its write, which then blocks on writeGate, so the
        // Cancel below lands while the keyring holds the key.
        ASSERT_TRUE(QTest::qWaitFor([&] { return keys_->writes == 1; }, 30000)) << "the keyring has the key in hand";
        d.cancelButton()->click();
        EXPECT_FALSE(d.isVisible());
        // Cancelling the context releases the blocked write, letting the fake finish or report the
        // cancel.
        keyringAnswers.cancel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return afterSaves_ == 1; }, 30000));
        // The notice is looked up by object name under the parent, since the dialog is already
        // closed. It is deleted so the next iteration finds only its own.
        auto* told = parent_.findChild<QMessageBox*>(QStringLiteral("savedDespiteCancel"));
        ASSERT_TRUE(told);
        EXPECT_TRUE(told->text().contains(QStringLiteral("had already stored the key"))) << told->text().toStdString();
        delete told;
        EXPECT_EQ(keys_->stored(), "qv_live_new");
        EXPECT_EQ(store_->APIKey(), "qv_live_new");
    }
}

TEST_F(SignInDialogTest, SignupLinkOpensTheSignupPage) {
    SignInDialog& d = open();
    auto* link = d.findChild<QLabel*>(QStringLiteral("signupLink"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->accessibleName(), QStringLiteral("Get an API key at quorvalan.com/signup"));
    // The link's signal is emitted directly, and the dialog hands the URL to the open callback
    // that the fixture records.
    emit link->linkActivated(QStringLiteral("https://quorvalan.com/signup"));
    EXPECT_EQ(opened_, QStringList{QStringLiteral("https://quorvalan.com/signup")});
}

// Someone who runs a lookup service of their own gets its keys from it: the
// dialog names that service and sends nobody to the built-in one's signup.
TEST_F(SignInDialogTest, ASelfHostedServiceIsNamedAndHasNoSignupLink) {
    const QString intro = QStringLiteral("Add vendor, device, and virtualization lookups to your scans using your %1 key.");
    const auto shows = [](const QDialog& d, const QString& text) {
        for (const QLabel* label : d.findChildren<QLabel*>()) {
            if (label->text() == text) return true;
        }
        return false;
    };
    EXPECT_TRUE(shows(open(), intro.arg(QStringLiteral("quorvalan.com"))));
    dialog_->reject();

    // Pointing the base URL elsewhere makes the intro name that host and port, and removes the
    // signup link of the built-in service.
    store_->SetBaseURL("http://127.0.0.1:8080/").value();
    SignInDialog& d = open();
    EXPECT_TRUE(shows(d, intro.arg(QStringLiteral("127.0.0.1:8080"))));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("signupLink")), nullptr);
    for (const QLabel* label : d.findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(QStringLiteral("quorvalan.com"))) << label->text().toStdString();
    }
}

}  // namespace
}  // namespace qv::ui
