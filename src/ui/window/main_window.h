#pragma once

#include <QMainWindow>

#include <memory>

#include "ui/window/controller.h"

namespace qv::ui {

// The application's one window. It owns the controller and hands every close
// request to Controller::onCloseRequested.
// Holds the controller in a base of the window, so that the window's widgets,
// whose connections capture the controller, are destroyed before it.
struct ControllerOwner {
    std::unique_ptr<Controller> controller_ = std::make_unique<Controller>();
};

class MainWindow final : private ControllerOwner, public QMainWindow {
public:
    MainWindow();
    ~MainWindow() override;

    Controller& controller() { return *controller_; }

    // Closes without asking; the controller's close handler ends with it.
    void closeNow();
    // Closes as the user would, but without the question a running scan
    // asks: the scan is stopped and the window size kept.
    void closeWithoutQuestion() { controller_->onCloseRequested(false); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Activation asks the keyring again: the user may have unlocked it meanwhile.
    bool event(QEvent* event) override;

private:
    bool closing_ = false;
};

}  // namespace qv::ui
