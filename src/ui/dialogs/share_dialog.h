#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

#include "share/summary.h"

class QLabel;
class QPushButton;

namespace qv::ui {

// The share summary: the three counts of a scan, a link that carries only
// them, and a prepared post that links to it.
class ShareDialog final : public QDialog {
    Q_OBJECT

public:
    // `openURL` opens a web address in the browser.
    ShareDialog(const share::Counts& counts, std::function<void(const QUrl&)> openURL, QWidget* parent);

    QPushButton* closeButton() const { return close_; }
    QPushButton* postButton() const { return post_; }
    QPushButton* copyButton() const { return copy_; }
    QLabel* statusLabel() const { return status_; }

private:
    QPushButton* close_;
    QPushButton* post_;
    QPushButton* copy_;
    QLabel* status_;
};

}  // namespace qv::ui
