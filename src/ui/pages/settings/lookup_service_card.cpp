/*
 * A settings card for the lookup service address, with a text field, Save and Test connection
 * buttons, and a result line. Both actions first check the typed text with
 * apiclient::checkBaseURL, and an empty checked address stands for the built-in service. Save
 * stores the address in the background and then updates the field, the controller's community
 * client and the result line. Test asks the address in the background and turns the answer into a
 * message through testOutcome. Results come back through postToUi with a QPointer, so a destroyed
 * card drops them.
 */
#include "ui/pages/settings/lookup_service_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "apiclient/client.h"
#include "community/client.h"
#include "product/service_addresses.h"
#include "settings/settings.h"
#include "ui/pages/settings/section_card.h"
#include "ui/widgets/importance.h"
#include "ui/widgets/utf8_text.h"
#include "ui/widgets/wrapped_label.h"
#include "ui/window/background.h"
#include "ui/window/controller.h"
#include "ui/window/post.h"
#include "updatecheck/check.h"

namespace qv::ui {
namespace {

// importance is the style property value set on the result line; here it is "normal", "success" or
// "danger".
struct Outcome {
    QString text;
    const char* importance;
};

// What "Test connection" found at `address`: no answer, an answer that is
// not a lookup service's, or the service's announcement of the latest
// release of this application (which is not the service's own version).
Outcome testOutcome(const QString& address, const std::expected<updatecheck::Result, updatecheck::Failure>& answer) {
    // Cases are tried in order: an answer without a version, an answer with one, then failures by
    // status. Status 0 means no HTTP answer, then 404, then any other non-200, and last a 200 that
    // still failed, reported with its error message.
    if (answer && answer->LatestVersion.empty()) {
        return {QStringLiteral("%1 answers, but names no application version.").arg(address), "normal"};
    }
    if (answer) {
        return {QStringLiteral("%1 answers: a lookup service, which names %2 as the latest version of Quorvalan "
                               "Scanner.")
                    .arg(address, utf8Text(answer->LatestVersion)),
                "success"};
    }
    const updatecheck::Failure& failure = answer.error();
    if (failure.status == 0) {
        return {QStringLiteral("No answer from %1: %2").arg(address, utf8Text(failure.error.message())), "danger"};
    }
    if (failure.status == 404) {
        return {QStringLiteral("%1 answers, but is not a lookup service: it has no version to give (HTTP 404).")
                    .arg(address),
                "danger"};
    }
    if (failure.status != 200) {
        return {QStringLiteral("%1 answers, but not with its version (HTTP %2).").arg(address).arg(failure.status),
                "danger"};
    }
    return {QStringLiteral("%1 answers, but not as a lookup service: %2").arg(address, utf8Text(failure.error.message())),
            "danger"};
}

}  // namespace

LookupServiceCard::LookupServiceCard(Controller& c, QWidget* parent) : QWidget(parent), c_(c) {
    setObjectName(QStringLiteral("lookupServiceCard"));
    // The field starts with the stored address. The placeholder shows the built-in address for
    // when it is left empty.
    field_ = new QLineEdit(utf8Text(c_.store->BaseURL()));
    field_->setObjectName(QStringLiteral("lookupServiceURL"));
    field_->setAccessibleName(QStringLiteral("Lookup service"));
    field_->setPlaceholderText(QStringLiteral("Built-in: %1").arg(utf8Text(product::kAPIBaseURL)));
    save_ = new QPushButton(QStringLiteral("Save"));
    save_->setObjectName(QStringLiteral("saveLookupService"));
    test_ = new QPushButton(QStringLiteral("Test connection"));
    test_->setObjectName(QStringLiteral("testLookupService"));
    setImportance(test_, "low");
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    // Pressing Enter in the field saves, just as the button does.
    connect(field_, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(test_, &QPushButton::clicked, this, [this] { testConnection(); });

    auto* explanation = newWrappedLabel(
        QStringLiteral("Leave empty for the built-in service, or give the https:// address of your own "
                       "quorvalan-lookupd (http:// only on this computer)."));
    explanation->setProperty("importance", "low");
    result_ = newWrappedLabel({});
    result_->setObjectName(QStringLiteral("lookupServiceResult"));
    result_->setTextFormat(Qt::PlainText);  // error texts and versions come from the service
    result_->setAccessibleDescription(QStringLiteral("Lookup service status"));
    result_->hide();

    auto* entryRow = new QWidget;
    auto* entry = new QHBoxLayout(entryRow);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->addWidget(field_, 1);
    entry->addWidget(save_);
    entry->addWidget(test_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(settingsSectionCard(QStringLiteral("Lookup service"), {16, entryRow, 4, explanation, 4, result_}));
}

// Cancelling lifetime_ also cancels the context a running test was given.
LookupServiceCard::~LookupServiceCard() { lifetime_.cancel(); }

void LookupServiceCard::showResult(const QString& text, const char* importance) {
    result_->setText(text);
    result_->setAccessibleName(text);
    result_->setProperty("importance", importance);
    result_->show();
}

void LookupServiceCard::save() {
    const auto checked = apiclient::checkBaseURL(field_->text().toStdString());
    // An address that fails the check is reported, and nothing is stored.
    if (!checked) return showResult(utf8Text(checked.error().message()), "danger");
    // saving_ counts the saves in flight; the callback takes one off only if the card still
    // exists.
    ++saving_;
    c_.store->SetBaseURLInBackground(
        *checked, [card = QPointer<LookupServiceCard>(this), url = *checked,
                   typed = field_->text()](const std::expected<void, Error>& stored) {
            // The store's callback is moved onto the UI thread before it touches any widget or the
            // controller.
            postToUi([card, url, typed, stored] {
                if (!card) return;
                --card->saving_;
                if (!stored) {
                    return card->showResult(
                        QStringLiteral("Could not save the address: %1").arg(utf8Text(stored.error().message())), "danger");
                }
                // The stored form replaces only what was saved, never what
                // the person typed since.
                if (card->field_->text() == typed) card->field_->setText(utf8Text(url));
                // Community reports go to the chosen service from now on too.
                card->c_.communityClient = std::make_shared<community::Client>(community::NewClient(url));
                // An empty stored address means the built-in service, and the message says so.
                card->showResult(url.empty() ? QStringLiteral("Saved: lookups go to the built-in service.")
                                             : QStringLiteral("Saved: lookups go to %1.").arg(utf8Text(url)),
                                 "success");
            });
        });
}

void LookupServiceCard::testConnection() {
    const auto checked = apiclient::checkBaseURL(field_->text().toStdString());
    if (!checked) return showResult(utf8Text(checked.error().message()), "danger");
    // For an empty address the messages name the built-in address that the lookup goes to.
    const std::string shown = checked->empty() ? std::string(product::kAPIBaseURL) : *checked;
    testing_ = true;
    // The button stays disabled until the answer to the latest test arrives.
    test_->setEnabled(false);
    showResult(QStringLiteral("Asking %1…").arg(utf8Text(shown)), "normal");
    // Each test takes a new id, and only the answer carrying the latest id is shown, so an older
    // answer that arrives late changes nothing.
    const std::uint64_t id = ++testId_;
    // The request runs under the update check's timeout, in a context derived from the card's
    // lifetime.
    runInBackground([ctx = lifetime_.withTimeout(updatecheck::checkTimeout), url = *checked, shown, id,
                     card = QPointer<LookupServiceCard>(this)] {
        auto answer = updatecheck::Ask(ctx, url);
        postToUi([card, id, shown, answer = std::move(answer)] {
            // A late answer or a destroyed card leaves everything as it is; the newest test
            // re-enables the button when it answers.
            if (!card || id != card->testId_) return;
            card->testing_ = false;
            card->test_->setEnabled(true);
            const auto [text, importance] = testOutcome(utf8Text(shown), answer);
            card->showResult(text, importance);
        });
    });
}

}  // namespace qv::ui
