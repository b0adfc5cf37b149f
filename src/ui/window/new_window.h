#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/pages/history/history_texts.h"
#include "ui/scan/network_watch.h"
#include "ui/window/controller.h"

class QApplication;

namespace qv::platform {
class CredentialEntry;
}
namespace qv::settings {
class Preferences;
}

namespace qv::ui {

class MainWindow;

// What the window is built over.
struct WindowDeps {
    std::shared_ptr<settings::Preferences> prefs;
    std::shared_ptr<platform::CredentialEntry> apiKeyEntry;
    // The update check, run once off the interface thread; empty skips it.
    std::function<std::optional<UpdateOffer>(const Context&, const std::string& baseURL)> latestRelease;
    // Where scans come from; the system's discovery unless given.
    std::optional<ScanSource> scanSource;
    // What the history's time texts are read against; the computer's clock
    // and time zone unless given.
    std::optional<HistoryClock> historyClock;
    // Opens the watch's desktop notifications; the session bus's service
    // unless given.
    NotifierFactory notifiers;
};

// The main window, built, sized and wired but not shown: the stores, the
// controller, the stored theme, the content, the menu, the close guard, the
// size (stored or 1120 x 660, never below the content's minimum), the fit to
// the screen once the event loop runs, the update check and the screenshot
// shortcut.
std::unique_ptr<MainWindow> NewWindow(QApplication& app, WindowDeps deps);

}  // namespace qv::ui
