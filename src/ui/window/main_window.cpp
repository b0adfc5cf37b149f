#include "ui/window/main_window.h"

#include <QCloseEvent>

#include "settings/settings.h"

namespace qv::ui {

MainWindow::MainWindow() { controller_->window = this; }

// Work that outlives the window (update check, reports) ends with it.
MainWindow::~MainWindow() { controller_->lifetime.cancel(); }

void MainWindow::closeNow() {
    closing_ = true;
    close();
}

// The handler ends in closeNow() when the window may go; a close() nested in
// this event does nothing, so the answer is given here.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closing_) controller_->onCloseRequested();
    event->setAccepted(closing_);
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && controller_->store) controller_->store->RefreshAPIKey();
    return QMainWindow::event(event);
}

}  // namespace qv::ui
