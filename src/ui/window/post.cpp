#include "ui/window/post.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace qv::ui {

// Queued calls on one receiver are delivered in the order they were posted.
void postToUi(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace qv::ui
