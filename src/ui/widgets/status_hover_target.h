#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace qv::ui {

// An invisible area over the status line that shows its full text in a
// pop-up on the window while the pointer is over it.
class StatusHoverTarget final : public QWidget {
public:
    StatusHoverTarget(QWidget* window, QWidget* parent = nullptr);

    // An empty text also hides a tooltip that is showing.
    void setFullText(const QString& text);
    void hideTooltip();

    const QString& fullText() const { return full_; }
    const QLabel* tooltip() const { return tooltip_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void place(QPointF globalPointer);

    QWidget* window_;
    QString full_;
    QPointer<QLabel> tooltip_;
};

}  // namespace qv::ui
