#pragma once

#include <QDialog>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>

#include "base/context.h"
#include "base/error.h"

class QLineEdit;
class QPushButton;
class QTimer;

namespace qv::settings {
class Store;
}

namespace qv::ui {

class ThemedText;

// The dialog that connects an API key: a masked entry that starts from the
// stored key; a blank key is refused. Saving runs off the interface thread,
// since the desktop's keyring may first ask the user to unlock it: the dialog
// says that it is saving and stays responsive, and Cancel (also while saving)
// leaves the stored key as it was. `afterSave` runs on the interface thread
// once a key is stored, even when the dialog is gone by then.
class SignInDialog final : public QDialog {
public:
    SignInDialog(QWidget* parent, std::shared_ptr<settings::Store> store, std::function<void()> afterSave,
                 std::function<void(const QUrl&)> openURL);
    // Cancels a save still in progress.
    ~SignInDialog() override;

    QLineEdit* keyEntry() const { return entry_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    const ThemedText* errorLine() const { return error_; }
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
    ThemedText* error_;
    ThemedText* savingNote_;
    QPushButton* save_;
    QPushButton* cancel_;
    QTimer* slowSave_;
    bool saving_ = false;
    Context saveCtx_;
};

// Opens a new SignInDialog modally over `parent` without blocking; it deletes
// itself when closed.
void showSignInDialog(QWidget* parent, std::shared_ptr<settings::Store> store, std::function<void()> afterSave,
                      std::function<void(const QUrl&)> openURL);

}  // namespace qv::ui
