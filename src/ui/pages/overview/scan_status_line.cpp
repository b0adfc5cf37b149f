#include "ui/pages/overview/scan_status_line.h"

#include <QGridLayout>
#include <QLabel>

#include "ui/scan/status_text.h"
#include "ui/widgets/network_text.h"
#include "ui/widgets/status_hover_target.h"

namespace qv::ui {

ScanStatusLine::ScanStatusLine(QWidget* window, QWidget* parent)
    : QWidget(parent), label_(new QLabel), noteLabel_(new QLabel), hover_(new StatusHoverTarget(window)) {
    // The hover target lies over both lines with their size.
    auto* cell = new QGridLayout(this);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->setVerticalSpacing(0);
    for (QLabel* line : {label_, noteLabel_}) {
        line->setTextFormat(Qt::PlainText);  // error texts may come from the network
        line->setProperty("importance", "low");
        line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    label_->setAccessibleDescription(QStringLiteral("Scan status"));
    // The status line's name already holds the note: a reader that walks
    // the labels hears it there.
    noteLabel_->setAccessibleDescription(QStringLiteral("Scan status, continued"));
    noteLabel_->hide();
    cell->addWidget(label_, 0, 0);
    cell->addWidget(noteLabel_, 1, 0);
    cell->addWidget(hover_, 0, 0, 2, 1);
    setText(QStringLiteral("Ready for your first scan"));
}

void ScanStatusLine::setText(const QString& text) {
    // Error causes carry what peers sent.
    status_ = networkText(text);
    note_.clear();
    display();
}

void ScanStatusLine::setNote(const QString& note) {
    note_ = networkText(note);
    display();
}

void ScanStatusLine::addNote(const QString& note) { setNote(note_.isEmpty() ? note : note_ + QLatin1Char(' ') + note); }

void ScanStatusLine::display() {
    full_ = note_.isEmpty() ? status_ : status_ + QLatin1Char(' ') + note_;
    const StatusSummary status = summarizeStatus(status_.toStdString());
    const StatusSummary note = summarizeStatus(note_.toStdString());
    label_->setText(QString::fromStdString(status.summary));
    noteLabel_->setText(QString::fromStdString(note.summary));
    noteLabel_->setAccessibleName(QString::fromStdString(note.summary));
    noteLabel_->setVisible(!note_.isEmpty());
    // A screen reader hears what the pop-up shows, not the shortened line.
    label_->setAccessibleName(full_);
    // The pop-up is a few lines at most; the name above has the whole text.
    const bool shortened = !status.full.empty() || !note.full.empty();
    hover_->setFullText(shortened ? networkParagraph(full_, kPopupChars) : QString());
    emit textSet(full_);
}

QString ScanStatusLine::shownText() const { return label_->text(); }

QString ScanStatusLine::shownNote() const { return noteLabel_->isHidden() ? QString() : noteLabel_->text(); }

}  // namespace qv::ui
