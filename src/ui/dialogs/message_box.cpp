/*
 * Shared message and question boxes: run() sets plain text format, shows at most kShownChars of
 * the text, puts the whole text in the details when it is longer, then runs the box modally and
 * returns the button pressed.
 */
#include "ui/dialogs/message_box.h"

#include "ui/widgets/network_text.h"

namespace qv::ui {
namespace {

constexpr int kShownChars = 300;

int run(QMessageBox& box, const QString& text) {
    box.setTextFormat(Qt::PlainText);
    box.setText(networkParagraph(text, kShownChars));
    if (text.size() > kShownChars) box.setDetailedText(networkText(text));
    return box.exec();
}

}  // namespace

void showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, {}, QMessageBox::Ok, parent);
    run(box, text);
}

bool askQuestion(QWidget* parent, const QString& title, const QString& question) {
    QMessageBox box(QMessageBox::Question, title, {}, QMessageBox::Yes | QMessageBox::No, parent);
    return run(box, question) == QMessageBox::Yes;
}

}  // namespace qv::ui
