/*
 * Returns a write-outcome callback that ignores success. On failure it posts a toast of message,
 * with %1 replaced by the error text, to the interface thread, skipped if the window was deleted.
 */
#include "ui/window/toast_if_not_saved.h"

#include <QPointer>
#include <QWidget>

#include <utility>

#include "ui/window/controller.h"
#include "ui/window/main_window.h"
#include "ui/window/post.h"

namespace qv::ui {

settings::WriteQueue::Done toastIfNotSaved(Controller& c, QString message) {
    return [&c, window = QPointer<QWidget>(c.window), message = std::move(message)](
               const std::expected<void, Error>& stored) {
        if (stored) return;
        postToUi([&c, window, message, cause = stored.error().message()] {
            if (window) c.showToast(message.arg(QString::fromStdString(cause)));
        });
    };
}

}  // namespace qv::ui
