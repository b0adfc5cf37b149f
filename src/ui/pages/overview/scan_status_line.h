#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace qv::ui {

class StatusHoverTarget;

// The overview's scan status: shows a shortened text with the whole text in
// a hover pop-up, and gives the whole text to assistive technology as the
// line's name. A note on the scan that ended (what changed since the earlier
// scans) takes a second line, so it never pushes the status out of view.
class ScanStatusLine final : public QWidget {
    Q_OBJECT

public:
    ScanStatusLine(QWidget* window, QWidget* parent = nullptr);

    // Replaces the status and drops the note.
    void setText(const QString& text);
    // Adds `note` under the status; an empty note removes it.
    void setNote(const QString& note);
    // Adds `note` after the note under the status, if there is one.
    void addNote(const QString& note);
    // The whole text, the note after the status, however the lines shorten
    // it on screen.
    const QString& text() const { return full_; }
    // What the first line shows.
    QString shownText() const;
    // What the second line shows; empty without a note.
    QString shownNote() const;
    const StatusHoverTarget* hoverTarget() const { return hover_; }

signals:
    // Every text set, in order, also when it repeats the last one.
    void textSet(const QString& text);

private:
    void display();

    QString status_;
    QString note_;
    QString full_;
    QLabel* label_;
    QLabel* noteLabel_;
    StatusHoverTarget* hover_;
};

}  // namespace qv::ui
