#include "ui/window/background.h"

#include <QThreadPool>

namespace qv::ui {
namespace {

// Its own pool: the global one has as many threads as cores, and a scan
// task that waits on the network must not hold up a lookup or a report.
QThreadPool& pool() {
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(32);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *instance;
}

}  // namespace

void runInBackground(std::function<void()> task) { pool().start(std::move(task)); }

bool waitForBackground(std::chrono::milliseconds timeout) {
    return pool().waitForDone(static_cast<int>(timeout.count()));
}

}  // namespace qv::ui
