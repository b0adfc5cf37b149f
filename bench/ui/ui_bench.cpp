// Start-up to the first painted frame of the main window, and the repaint
// after a switch between light and dark, over a scratch preference file and
// an in-memory key store (the desktop's store is not what is measured).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "settings/fake_credentials.h"
#include "settings/preferences.h"
#include "theme/brand.h"
#include "ui/window/main_window.h"
#include "ui/window/new_window.h"

namespace {

// Notes when the watched widget has been painted.
class PaintWatch final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    qv::theme::applyVariant(app, qv::theme::Variant::Light);
    QTemporaryDir dir;
    auto prefs = qv::settings::Preferences::Open(QDir(dir.path()).filePath("prefs.json").toStdString()).value();
    auto window = qv::ui::NewWindow(app, {.prefs = prefs,
                                          .apiKeyEntry = std::make_shared<qv::settings::testing::FakeCredentialEntry>(),
                                          .latestRelease = {},
                                          .scanSource = std::nullopt,
                                          .historyClock = std::nullopt,
                                          .notifiers = {}});
    PaintWatch watch;
    window->centralWidget()->installEventFilter(&watch);
    window->show();
    while (!watch.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double startup = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    std::vector<double> switches;
    for (int i = 0; i < 20; ++i) {
        clock.restart();
        qv::theme::applyVariant(app, i % 2 == 0 ? qv::theme::Variant::Dark : qv::theme::Variant::Light);
        window->repaint();
        switches.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("start-up to first painted frame: %.1f ms (target < 400)\n", startup);
    std::printf("theme switch and repaint: median %.1f ms, worst %.1f ms over %zu (target < 100)\n",
                median(switches), *std::max_element(switches.begin(), switches.end()), switches.size());
    return 0;
}
