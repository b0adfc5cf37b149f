#pragma once

#include <QDialog>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>

#include "base/context.h"
#include "base/error.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qv::settings {
class Store;
}

namespace qv::ui {

class ThemedText;

// The dialog that connects an API key: a masked entry that starts from the
// stored key; a blank key is refused. It names the lookup service in use and
// links to the signup page only for the built-in one. Saving runs off the interface thread,
// since the desktop's keyring may first ask the user to unlock it: the dialog
// says that it is saving and stays responsive. Cancel while saving stops the
// save, unless the keyring has already stored the key: then a message over
// the parent says that the key was saved. A refusal names its cause (a locked
// keyring, no keyring service, the store's own words). `afterSave` runs on
// the interface thread once a key is stored, even when the dialog is gone by then.
class SignInDialog final : public QDialog {
public:
    SignInDialog(QWidget* parent, std::shared_ptr<settings::Store> store, std::function<void()> afterSave,
                 std::function<void(const QUrl&)> openURL);
    // Cancels a save still in progress.
    ~SignInDialog() override;

    QLineEdit* keyEntry() const { return entry_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    const QLabel* errorLine() const { return error_; }
    const ThemedText* savingNote() const { return savingNote_; }
    bool saving() const { return saving_; }

    static constexpr QSize kSize{460, 340};

    // Cancel and Escape: ends a save in progress.
    void reject() override;

private:
    void save();
    void saved(const std::expected<void, Error>& outcome);
    void setSaving(bool saving);
    void showError(const QString& text, const QString& detail = {});

    std::shared_ptr<settings::Store> store_;
    std::function<void()> afterSave_;
    QLineEdit* entry_;
    QLabel* error_;
    ThemedText* savingNote_;
    QPushButton* save_;
    QPushButton* cancel_;
    QTimer* slowSave_;
    bool saving_ = false;
    bool cancelledWhileSaving_ = false;
    Context saveCtx_;
};

// Opens a new SignInDialog modally over `parent` without blocking; it deletes
// itself when closed.
void showSignInDialog(QWidget* parent, std::shared_ptr<settings::Store> store, std::function<void()> afterSave,
                      std::function<void(const QUrl&)> openURL);

}  // namespace qv::ui
