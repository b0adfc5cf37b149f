#pragma once

#include <QMainWindow>

#include <memory>

#include "ui/window/controller.h"

namespace qv::ui {

// The application's one window. It owns the controller and hands every close
// request to Controller::onCloseRequested.
class MainWindow final : public QMainWindow {
public:
    MainWindow();
    ~MainWindow() override;

    Controller& controller() { return *controller_; }

    // Closes without asking; the controller's close handler ends with it.
    void closeNow();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Activation asks the keyring again: the user may have unlocked it meanwhile.
    bool event(QEvent* event) override;

private:
    std::unique_ptr<Controller> controller_;
    bool closing_ = false;
};

}  // namespace qv::ui
