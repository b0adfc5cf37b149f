#pragma once

#include <QMessageBox>
#include <QString>

namespace qv::ui {

// A modal message box whose text is always plain: error texts carry what
// peers sent, which Qt would otherwise guess to be markup. A text longer than
// a few hundred characters shows its start, with the whole text under "Show
// Details…".
void showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

// A yes/no question in the same form; true for yes.
bool askQuestion(QWidget* parent, const QString& title, const QString& question);

}  // namespace qv::ui
