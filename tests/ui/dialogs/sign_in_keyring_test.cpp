/*
 * Runs the sign-in dialog against the real system keyring, only when an environment variable marks
 * a private keyring session. One test saves a key through the dialog, then restarts this same test
 * binary with the key in QV_EXPECTED_API_KEY so that only the reading test runs there, which
 * proves the key persists across processes. Another test locks the login collection over D-Bus and
 * checks the refusal text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include "product/metadata.h"
#include "settings/settings.h"
#include "ui/dialogs/sign_in_dialog.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

// Runs only inside with_private_keyring.sh, never against the user's own keyring.
class SignInKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips rather than fails when the variable is absent, so an ordinary test run never
        // touches a keyring.
        if (!std::getenv("QV_TEST_PRIVATE_KEYRING")) GTEST_SKIP() << "needs with_private_keyring.sh";
    }
    // Each call builds a new Store over the system key entry, so every read starts from a store
    // that never saw the earlier write.
    std::shared_ptr<settings::Store> freshStore() {
        return std::make_shared<settings::Store>(
            settings::Preferences::Open(dir_.filePath("prefs.json").toStdString()).value(),
            settings::Store::SystemAPIKeyEntry(product::kAppID));
    }
    QTemporaryDir dir_;
};

TEST_F(SignInKeyring, AKeySavedFromTheDialogIsReadBackByAFreshProcess) {
    // The child process has this variable set, so the saving tests skip there and only
    // ReadsTheExpectedKey runs.
    if (std::getenv("QV_EXPECTED_API_KEY")) GTEST_SKIP() << "the reading side";
    // The non-ASCII character checks that the key's text survives the keyring round trip intact.
    const QString key = QStringLiteral("qv_live_keyring ü");
    {
        QWidget parent;
        int saves = 0;
        auto* dialog = new SignInDialog(&parent, freshStore(), [&] { ++saves; }, [](const QUrl&) {});
        dialog->open();
        dialog->keyEntry()->setText(key);  // pasted: key clicks are ASCII only
        dialog->saveButton()->click();
        // On timeout, the message shows the error line's tooltip, which carries the keyring's raw
        // error.
        ASSERT_TRUE(QTest::qWaitFor([&] { return saves == 1; }, 10000)) << dialog->errorLine()->toolTip().toStdString();
    }

    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_EXPECTED_API_KEY"), key);
    reader.setProcessEnvironment(env);
    reader.setProcessChannelMode(QProcess::MergedChannels);
    // Reruns this binary filtered to the reading test, with the inherited environment plus the
    // expected key.
    reader.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=SignInKeyring.ReadsTheExpectedKey")});
    ASSERT_TRUE(reader.waitForFinished(30000));
    const std::string output = reader.readAll().toStdString();
    EXPECT_EQ(reader.exitCode(), 0) << output;
    // Looking for one passed test catches a child that exits 0 only because it skipped.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;

    // Stores an empty key so the saved one does not remain in the keyring.
    ASSERT_TRUE(freshStore()->SetAPIKey(""));
}

// A locked keyring whose daemon cannot show an unlock prompt (none can appear
// here) refuses the save: the dialog says so in its visible text, with the
// keyring's own words. Runs last: it leaves the keyring locked.
TEST_F(SignInKeyring, ALockedKeyringWithoutAPromptSaysWhatHappened) {
    if (std::getenv("QV_EXPECTED_API_KEY")) GTEST_SKIP() << "the reading side";
    // Locks the login collection through the Secret Service D-Bus interface; the test stops if
    // dbus-send fails.
    ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                          "org.freedesktop.Secret.Service.Lock "
                          "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
              0);
    QWidget parent;
    // The dialog belongs to the parent widget and is deleted with it when the test ends.
    auto* dialog = new SignInDialog(&parent, freshStore(), [] {}, [](const QUrl&) {});
    dialog->open();
    dialog->keyEntry()->setText(QStringLiteral("qv_live_locked"));
    dialog->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->saving(); }, 30000));
    const QString text = dialog->errorLine()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Your keyring stayed locked and did not store the key: secret service: "
                                               "Cannot create an item in a locked collection.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("If no unlock prompt appeared"))) << text.toStdString();
}

TEST_F(SignInKeyring, ReadsTheExpectedKey) {
    const char* expected = std::getenv("QV_EXPECTED_API_KEY");
    if (!expected) GTEST_SKIP() << "started by the saving side";
    // Compared against the value the saving side placed in the environment.
    EXPECT_EQ(freshStore()->APIKey(), expected);
}

}  // namespace
}  // namespace qv::ui
