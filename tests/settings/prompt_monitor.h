#pragma once

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <fmt/core.h>

#include "scratch_dir.h"

namespace qv::settings::testing {

// Watches the session bus (with dbus-monitor) for the calls that make the
// desktop ask the user: the Secret Service's Unlock and any Prompt. Each look
// first sends a marker call and waits until the monitor has seen it, so every
// call made before the look is in what it returns: a monitor that was not
// watching yet, or lags behind, cannot make a test pass.
class PromptMonitor {
public:
    PromptMonitor() {
        const std::string command = fmt::format(
            "dbus-monitor --session "
            "\"type='method_call',interface='org.freedesktop.Secret.Service',member='Unlock'\" "
            "\"type='method_call',interface='org.freedesktop.Secret.Prompt',member='Prompt'\" "
            "\"type='signal',interface='com.quorvalan.Test'\" >'{}' 2>&1 & echo $! >'{}'",
            log().string(), (dir_.path() / "pid").string());
        if (std::system(command.c_str()) == 0) pid_ = std::atoi(readAll(dir_.path() / "pid").c_str());
        ready_ = pid_ > 0 && flush();
    }
    ~PromptMonitor() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    PromptMonitor(const PromptMonitor&) = delete;
    PromptMonitor& operator=(const PromptMonitor&) = delete;

    // False when the monitor never saw its own first marker.
    bool ready() const { return ready_; }

    // How many Unlock and Prompt calls the bus has carried since the start;
    // nullopt when the monitor did not see the marker.
    std::optional<int> promptingCalls() {
        if (!flush()) return std::nullopt;
        const std::string text = readAll(log());
        int count = 0;
        for (const char* member : {"member=Unlock", "member=Prompt"}) {
            for (auto at = text.find(member); at != std::string::npos; at = text.find(member, at + 1)) ++count;
        }
        return count;
    }

private:
    std::filesystem::path log() const { return dir_.path() / "bus.log"; }

    // Broadcasts a marker signal of its own and waits, bounded, until the
    // monitor shows it.
    bool flush() {
        const std::string path = fmt::format("/com/quorvalan/test/mark{}", ++marks_);
        const std::string send = fmt::format(
            "dbus-send --session --type=signal {} com.quorvalan.Test.Mark >/dev/null 2>&1", path);
        for (int i = 0; i < 300; ++i) {
            if (i % 10 == 0) (void)std::system(send.c_str());  // the first ones may come before it watches
            if (readAll(log()).find("path=" + path + ";") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    ScratchDir dir_;
    int pid_ = 0;
    int marks_ = 0;
    bool ready_ = false;
};

}  // namespace qv::settings::testing
