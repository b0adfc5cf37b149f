/*
 * Runs the sign-in dialog's save of an API key through the settings store off the interface thread
 * and brings its outcome back to the dialog, or to its parent once the dialog is gone. The
 * constructor builds the form and wires Cancel to reject and Save to save. save hands the key to
 * the store with a fresh context and a callback that posts the outcome back. saved then closes the
 * dialog, shows a refusal, or reports a key stored despite Cancel. reject and the destructor
 * cancel that context, and setSaving keeps the entry, button, note and slow-save timer in step
 * with the saving_ flag.
 */
#include "ui/dialogs/sign_in_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "apiclient/service_name.h"
#include "product/service_addresses.h"
#include "settings/settings.h"
#include "theme/brand.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/plain_tool_tip.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/wrapped_label.h"
#include "ui/window/post.h"
#include "ui/widgets/focus_return.h"
#include "ui/widgets/announcer.h"

namespace qv::ui {
namespace {

// After this long in the saving state the note switches to saying the keyring is waiting to be
// unlocked, since a save that is still running is taken to be held up by an unlock prompt.
constexpr auto kSlowSave = std::chrono::milliseconds(1500);

// Builds a themed text line with the given colour role, point size and font, for the dialog's
// heading lines.
ThemedText* themed(const QString& text, const char* colour, qreal size, theme::FontResource font) {
    auto* t = new ThemedText(text, colour, size);
    t->setFontSource(font);
    return t;
}

// What the dialog says when the keyring refused the key: its real cause.
QString refusalText(const settings::KeyringState& keyring, const Error& error) {
    using Status = settings::KeyringState::Status;
    // Looks only one level down: a wrapped error yields its direct cause's message, and an
    // unwrapped error yields its own.
    const Error& cause = error.cause() ? *error.cause() : error;
    const QString words = QString::fromStdString(cause.message());
    switch (keyring.status) {
        case Status::NoService:
            return QStringLiteral("No keyring service answers, so the key cannot be stored. Install and start "
                                  "gnome-keyring (or another Secret Service provider), then try again.");
        case Status::Locked:
            // The keyring asked to be unlocked as part of the save and stayed
            // locked: the user closed its prompt, or none could be shown. The
            // store reports both alike, so the text names both.
            return QStringLiteral("Your keyring stayed locked and did not store the key: %1. If no unlock prompt "
                                  "appeared, your desktop cannot show one: unlock the keyring in your password "
                                  "manager, then save again.")
                .arg(words);
        case Status::Unknown:
        case Status::Open:
        // These states have no advice of their own and fall through to the generic text after the
        // switch.
        case Status::Failed: break;
    }
    return QStringLiteral("Your keyring did not store the key: %1").arg(words);
}

// Parented to the dialog's parent rather than the dialog, so the box can still appear after the
// dialog has closed and been deleted. It deletes itself when closed, and open() does not block the
// caller.
void tellSavedDespiteCancel(QWidget* parent) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("API key saved"),
                                QStringLiteral("Your keyring had already stored the key when you pressed Cancel, so "
                                               "it is connected. Disconnect it in Settings if you did not mean to."),
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("savedDespiteCancel"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace

// openURL is only captured by the signup link's handler, so nothing else in the dialog opens
// pages.
SignInDialog::SignInDialog(QWidget* parent, std::shared_ptr<settings::Store> store, std::function<void()> afterSave,
                           std::function<void(const QUrl&)> openURL)
    : QDialog(parent), store_(std::move(store)), afterSave_(std::move(afterSave)) {
    setAccessibleName(QStringLiteral("Connect your API key"));
    resize(kSize);
    const std::string baseURL = store_->BaseURL();
    const QString service = QString::fromStdString(apiclient::serviceName(baseURL));
    const int padding = static_cast<int>(theme::size("padding"));
    auto* column = new QVBoxLayout(this);
    // Margins are twice the theme padding on every side, and gaps between rows are one padding.
    column->setContentsMargins(padding * 2, padding * 2, padding * 2, padding * 2);
    column->setSpacing(padding);

    column->addWidget(themed(QStringLiteral("VENDOR INTELLIGENCE"), "placeholder", 11,
                             theme::FontResource::IBMPlexMonoMedium));
    column->addWidget(themed(QStringLiteral("Connect your API key"), "foreground", 20,
                             theme::FontResource::BricolageBold));
    column->addItem(layoutSpacer(4));
    column->addWidget(newWrappedLabel(
        QStringLiteral("Add vendor, device, and virtualization lookups to your scans using your %1 key.").arg(service)));
    column->addItem(layoutSpacer(10));

    auto* keyLabel = new QLabel(QStringLiteral("API key"));
    keyLabel->setProperty("role", "heading");
    column->addWidget(keyLabel);
    // Starts from the stored key, masked, so reopening the dialog shows the current key as dots
    // rather than an empty field.
    entry_ = new QLineEdit(QString::fromStdString(store_->APIKey()));
    entry_->setEchoMode(QLineEdit::Password);
    entry_->setPlaceholderText(QLatin1String(product::kAPIKeyPrefix) + QStringLiteral("…"));
    entry_->setAccessibleName(QStringLiteral("API key"));
    // Ties the label to the entry, so activating the label moves focus to the entry.
    keyLabel->setBuddy(entry_);
    column->addWidget(entry_);
    // Wrapped, not elided: the cause of a refusal must be readable in full.
    error_ = newWrappedLabel({});
    error_->setProperty("importance", "danger");
    error_->setObjectName(QStringLiteral("signInError"));
    column->addWidget(error_);

    // Keys of a service of one's own come from whoever runs it, not from our signup page.
    if (apiclient::isBuiltInService(baseURL)) {
        // The link text shows the service name, while the address it opens is built from the
        // product website constant.
        const QString signup = QLatin1String(product::kWebsiteURL) + QStringLiteral("/signup");
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">Get an API key at %2/signup</a>").arg(signup, service));
        link->setObjectName(QStringLiteral("signupLink"));
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        link->setAccessibleName(QStringLiteral("Get an API key at %1/signup").arg(service));
        // Clicks go through the injected openURL rather than letting the label open the address
        // itself.
        connect(link, &QLabel::linkActivated, this, [openURL](const QString& url) { openURL(QUrl(url)); });
        column->addWidget(link);
    }
    column->addItem(layoutSpacer(8));
    auto* note = newWrappedLabel(QStringLiteral("Local scanning works without a key. Connecting enables remote lookup requests."));
    note->setProperty("importance", "low");
    column->addWidget(note);
    column->addItem(layoutSpacer(12));
    column->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(padding);
    savingNote_ = new ThemedText({}, "placeholder", 12);
    savingNote_->setFontSource(theme::FontResource::PublicSansMedium);
    savingNote_->setElided(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    // Only Save is the default button, so Enter in the entry saves instead of cancelling.
    cancel_->setAutoDefault(false);
    save_ = new QPushButton(QStringLiteral("Save API key"));
    save_->setProperty("importance", "high");
    save_->setDefault(true);
    actions->addWidget(savingNote_, 1);
    actions->addWidget(cancel_);
    actions->addWidget(save_);
    column->addLayout(actions);

    // Parented to the dialog, so it stops and is deleted along with the dialog.
    slowSave_ = new QTimer(this);
    slowSave_->setSingleShot(true);
    slowSave_->setInterval(kSlowSave);
    connect(slowSave_, &QTimer::timeout, this, [this] {
        savingNote_->setText(QStringLiteral("Waiting for your keyring to unlock…"));
        savingNote_->setAccessibleName(savingNote_->text());
    });
    connect(cancel_, &QPushButton::clicked, this, &SignInDialog::reject);
    connect(save_, &QPushButton::clicked, this, &SignInDialog::save);
    entry_->setFocus();
}

// Stops a save still running when the dialog is deleted. Its outcome callback then finds the
// dialog gone and turns to the parent.
SignInDialog::~SignInDialog() { saveCtx_.cancel(); }

void SignInDialog::reject() {
    // Records that Cancel came mid-save, so a save the keyring completes anyway is reported as
    // stored rather than silently accepted.
    if (saving_) cancelledWhileSaving_ = true;
    saveCtx_.cancel();
    QDialog::reject();
}

void SignInDialog::save() {
    // Ignores a second click or Enter while a save is running, so only one save is ever in flight.
    if (saving_) return;
    const QString key = entry_->text();
    // An empty or whitespace-only key is refused without touching the store. A key with spaces
    // around it is passed on untrimmed.
    if (key.trimmed().isEmpty()) {
        showError(QStringLiteral("Enter an API key to continue."));
        return;
    }
    // A refusal of an earlier attempt no longer applies to this one.
    showError({});
    setSaving(true);
    // Clears the flag a previous cancelled attempt may have left, so it cannot turn this save's
    // success into a saved-despite-cancel message.
    cancelledWhileSaving_ = false;
    // Replaces the context of any earlier save, so reject() and the destructor cancel this save.
    saveCtx_ = Context();
    // The outcome comes back on the store's thread: hand it to the interface
    // thread, where this dialog or, once it is gone, its parent may answer it.
    store_->SetAPIKeyInBackground(
        key.toStdString(), saveCtx_,
        [dialog = QPointer<SignInDialog>(this), parent = QPointer<QWidget>(parentWidget()),
         afterSave = afterSave_](std::expected<void, Error> outcome) {
            // Copies afterSave, so the callback still runs after the dialog and its members are
            // gone.
            postToUi([dialog, parent, afterSave, outcome = std::move(outcome)] {
                // A null dialog pointer means it was deleted, which with WA_DeleteOnClose happens
                // once Cancel closes it. A failure with no dialog left is dropped.
                if (dialog) {
                    dialog->saved(outcome);
                } else if (outcome && parent) {
                    // Cancelled too late: the key is stored all the same, and
                    // the user who pressed Cancel must not believe otherwise.
                    if (afterSave) afterSave();
                    tellSavedDespiteCancel(parent);
                }
            });
        });
}

void SignInDialog::saved(const std::expected<void, Error>& outcome) {
    // Runs first on every outcome, so the button, entry and slow-save timer are back to normal
    // before any message or close.
    setSaving(false);
    // Covers a dialog that is still alive after Cancel, for example one not opened through
    // showSignInDialog. The key is stored, so afterSave runs and the user is told.
    if (outcome && cancelledWhileSaving_) {
        if (afterSave_) afterSave_();
        if (parentWidget()) tellSavedDespiteCancel(parentWidget());
        return;
    }
    if (outcome) {
        // Closes before afterSave runs, so anything afterSave opens does not appear under this
        // dialog.
        accept();
        if (afterSave_) afterSave_();
        return;
    }
    // A cancelled save is what Cancel or the destructor asked for, so it shows no error.
    if (outcome.error().isCanceled()) return;
    // The line shows the advice built from the keyring state, while the store's raw message goes
    // to the tooltip and accessible description.
    showError(refusalText(store_->Keyring(), outcome.error()), QString::fromStdString(outcome.error().message()));
}

void SignInDialog::setSaving(bool saving) {
    saving_ = saving;
    // Read-only rather than disabled, so the key being saved stays visible. Cancel stays enabled
    // as the way to stop the save.
    entry_->setReadOnly(saving);
    setEnabledReturningFocus(save_, !saving);
    save_->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Save API key"));
    savingNote_->setText(saving ? QStringLiteral("Saving to your keyring…") : QString());
    savingNote_->setAccessibleName(savingNote_->text());
    if (saving) {
        // Restarted on each save, so the waiting-to-unlock text appears only after 1.5 s of this
        // attempt.
        slowSave_->start();
    } else {
        slowSave_->stop();
    }
}

// An empty text clears the error line. That is how save() removes an earlier refusal.
void SignInDialog::showError(const QString& text, const QString& detail) {
    error_->setText(text);
    error_->setToolTip(plainToolTip(detail));
    error_->setAccessibleName(text);
    error_->setAccessibleDescription(detail);
    // Passes the text to announce as well, so the error is reported beyond its visual change.
    announce(error_, text);
}

void showSignInDialog(QWidget* parent, std::shared_ptr<settings::Store> store, std::function<void()> afterSave,
                      std::function<void(const QUrl&)> openURL) {
    // Because of WA_DeleteOnClose, closing the dialog deletes it, which is what lets the save
    // callback find it gone and turn to the parent.
    auto* dialog = new SignInDialog(parent, std::move(store), std::move(afterSave), std::move(openURL));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace qv::ui
