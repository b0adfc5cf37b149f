// Desktop notifications over a private session bus with the tests' own
// notification service (tests/lab/notification_server.py), and over no bus.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/desktop_notifications.h"

// `posix_spawn` is passed the current environment, so the bus address set with `setenv` reaches
// the spawned processes.
extern char** environ;

namespace qv::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Waits, at most 10 s, until `done` holds.
bool eventually(const std::function<bool()>& done) {
    // Polls every 10 ms and returns false once 10 s have passed without `done` holding.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A child process, stopped by its PID when it goes out of scope.
class Child {
public:
    // `posix_spawn` does no PATH search, so argv[0] must be a full path. On failure the PID is set
    // to -1 and the destructor does nothing.
    explicit Child(std::vector<std::string> argv, int stdoutFd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // The child is sent SIGTERM and then reaped, so no zombie outlives the test.
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Everything the notifier reported, from its thread.
struct Outcomes {
    // Guards `shown`, which the notifier fills from its own thread while the test thread reads it.
    std::mutex lock;
    std::vector<std::expected<std::uint32_t, Error>> shown;
    std::vector<std::uint32_t> clicked;

    // Each call returns a callback that appends one show outcome, an ID or an error, in arrival
    // order.
    DesktopNotifier::Shown recorder() {
        return [this](std::expected<std::uint32_t, Error> outcome) {
            std::lock_guard guard(lock);
            shown.push_back(std::move(outcome));
        };
    }
    std::size_t shownCount() {
        std::lock_guard guard(lock);
        return shown.size();
    }
};

// `low` selects urgency 0 instead of 1, as the recorded hints below show.
DesktopNotification newDevice(std::string body, bool low = false) {
    return {"New device on your network", std::move(body), "Quorvalan Scanner", "com.quorvalan.scanner",
            "com.quorvalan.scanner", low};
}

// The bus address points at a path that does not exist. Both notifications must report an error,
// and building, using and destroying the notifier must all finish well within 5 s.
TEST(DesktopNotifications, WithoutABusEachNotificationFailsAtOnceAndNothingBlocks) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qv-no-bus", 1);
    Outcomes outcomes;
    const auto started = std::chrono::steady_clock::now();
    {
        auto notifier = openSessionNotifier([&](std::uint32_t id) { outcomes.clicked.push_back(id); });
        notifier->notify(newDevice("Unknown vendor at 10.77.0.31"), outcomes.recorder());
        notifier->notify(newDevice("Unknown vendor at 10.77.0.32"), outcomes.recorder());
        ASSERT_TRUE(eventually([&] { return outcomes.shownCount() == 2; }));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    for (const auto& outcome : outcomes.shown) {
        ASSERT_FALSE(outcome.has_value());
        EXPECT_TRUE(outcome.error().message().starts_with("notifications: ")) << outcome.error().message();
    }
}

class PrivateBus : public ::testing::Test {
protected:
    // Skips when the D-Bus tools are absent, then starts a private session bus in its own folder.
    void SetUp() override {
        if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/dbus-send"))
            GTEST_SKIP() << "dbus-daemon is not installed";
        dir_ = fs::temp_directory_path() / ("qv-notify-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // The daemon writes its address to the pipe's write end, whose descriptor number is passed
        // on its command line.
        bus_.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(fds[1])});
        ::close(fds[1]);
        std::string address;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') address += c;
        ::close(fds[0]);
        ASSERT_FALSE(address.empty());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        record_ = dir_ / "notifications.jsonl";
        server_.emplace(std::vector<std::string>{"/usr/bin/python3", QV_NOTIFICATION_SERVER, "--record", record_.string(),
                                                 "--seconds", "60"});
        // Waits until the test service owns the notifications name, so the first `notify` does not
        // race its startup.
        ASSERT_TRUE(eventually([] {
            return std::system("dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                               "org.freedesktop.DBus.GetNameOwner string:org.freedesktop.Notifications "
                               ">/dev/null 2>&1") == 0;
        })) << "the test notification service did not start";
    }
    void TearDown() override {
        // The service is stopped before the bus it is connected to.
        server_.reset();
        bus_.reset();
        std::error_code ignored;
        // The `error_code` overload keeps cleanup from throwing.
        fs::remove_all(dir_, ignored);
    }

    // The service records each call as one JSON object per line.
    std::vector<nlohmann::json> recorded() {
        std::vector<nlohmann::json> out;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }

    fs::path dir_, record_;
    // Optional, so the processes start in `SetUp` and `TearDown` controls the order in which they
    // stop.
    std::optional<Child> bus_, server_;
};

TEST_F(PrivateBus, TheServiceShowsTheTextAsWrittenAndAClickComesBack) {
    Outcomes outcomes;
    auto notifier = openSessionNotifier([&](std::uint32_t id) {
        std::lock_guard guard(outcomes.lock);
        outcomes.clicked.push_back(id);
    });
    // The service reads markup: a vendor's "&" and "<" must reach it escaped.
    notifier->notify(newDevice("AT&T <Wireless> at 10.77.0.31"), outcomes.recorder());
    notifier->notify(newDevice("A device at 10.77.0.32 joined with a new private address.", true), outcomes.recorder());
    ASSERT_TRUE(eventually([&] { return outcomes.shownCount() == 2; }));
    ASSERT_TRUE(outcomes.shown[0].has_value()) << outcomes.shown[0].error().message();
    ASSERT_TRUE(outcomes.shown[1].has_value());

    const auto calls = recorded();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["app"], "Quorvalan Scanner");
    EXPECT_EQ(calls[0]["summary"], "New device on your network");
    // The service reads markup, so "&", "<" and ">" arrive as entities.
    EXPECT_EQ(calls[0]["body"], "AT&amp;T &lt;Wireless&gt; at 10.77.0.31");
    // A "default" action is offered so that clicking the notification is reported back.
    EXPECT_EQ(calls[0]["actions"], (nlohmann::json{"default", "Show"}));
    EXPECT_EQ(calls[0]["hints"]["desktop-entry"], "com.quorvalan.scanner");
    EXPECT_EQ(calls[0]["hints"]["urgency"], 1);
    EXPECT_EQ(calls[1]["hints"]["urgency"], 0);

    // Simulates a click on the first notification by calling the test service's Click method with
    // the ID it returned.
    const std::uint32_t id = *outcomes.shown[0];
    const std::string click = "dbus-send --session --type=method_call --dest=org.freedesktop.Notifications "
                              "/org/freedesktop/Notifications com.quorvalan.TestNotifications.Click uint32:" +
                              std::to_string(id);
    ASSERT_EQ(std::system(click.c_str()), 0);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard guard(outcomes.lock);
        return !outcomes.clicked.empty();
    }));
    std::lock_guard guard(outcomes.lock);
    // Exactly one click comes back, carrying the same ID.
    EXPECT_EQ(outcomes.clicked, std::vector<std::uint32_t>{id});
}

}  // namespace
}  // namespace qv::platform
