#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace qv::ui {

class StatusHoverTarget;

// The overview's one-line scan status: shows a shortened text with the whole
// text in a hover pop-up, and gives the whole text to assistive technology as
// the line's name.
class ScanStatusLine final : public QWidget {
    Q_OBJECT

public:
    ScanStatusLine(QWidget* window, QWidget* parent = nullptr);

    void setText(const QString& text);
    // The whole text, however the line shortens it on screen.
    const QString& text() const { return full_; }
    // What the line shows.
    QString shownText() const;
    const StatusHoverTarget* hoverTarget() const { return hover_; }

signals:
    // Every text set, in order, also when it repeats the last one.
    void textSet(const QString& text);

private:
    QString full_;
    QLabel* label_;
    StatusHoverTarget* hover_;
};

}  // namespace qv::ui
