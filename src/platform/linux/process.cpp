#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/core.h>

#include "platform/linux/fd.h"

extern char** environ;

namespace qv::platform {

namespace {

struct Pipe {
    UniqueFd read, write;
};

bool makePipe(Pipe& p) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    p.read = UniqueFd(fds[0]);
    p.write = UniqueFd(fds[1]);
    return true;
}

pid_t spawn(const Command& command, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    for (const auto& arg : command.argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const auto& entry : command.environment) env.push_back(const_cast<char*>(entry.c_str()));
    for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
    env.push_back(nullptr);

    // A command-line caller blocks SIGINT and SIGTERM for its signal watcher;
    // the child must not inherit that, or it could not be interrupted.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, interrupts;
    sigemptyset(&none);
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &interrupts);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

Command pingCommand(Ipv4 host, std::chrono::milliseconds wait, std::string_view interfaceName) {
    // iputils: -c 1 one request, -W the wait in seconds (C locale so the
    // decimal point parses), -n no name lookups, -I the device to send
    // through (ping refuses with exit 2 when it cannot bind to it).
    const auto seconds = fmt::format("{:g}", static_cast<double>(wait.count()) / 1000);
    Command command{{"ping", "-n", "-c", "1", "-W", seconds}, {"LC_ALL=C"}};
    if (!interfaceName.empty()) {
        command.argv.emplace_back("-I");
        command.argv.emplace_back(interfaceName);
    }
    command.argv.push_back(host.toString());
    return command;
}

ProcessOutcome runProcess(const Context& ctx, const Command& command, std::size_t outputLimit) {
    ProcessOutcome outcome;
    if (command.argv.empty() || ctx.done()) return outcome;
    Pipe output, wake;
    if (!makePipe(output) || !makePipe(wake)) return outcome;

    const pid_t pid = spawn(command, output.write.get());
    if (pid < 0) return outcome;
    outcome.started = true;
    output.write.reset();

    // The context's end wakes the reading loop through a pipe.
    auto subscription = ctx.onDone([fd = wake.write.get()] {
        const char byte = 1;
        [[maybe_unused]] auto ignored = ::write(fd, &byte, 1);
    });

    bool killed = false;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{output.read.get(), POLLIN, 0}, {wake.read.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        const auto n = ::read(output.read.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const auto room = outputLimit - std::min(outputLimit, outcome.output.size());
        outcome.output.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
    }

    // A child may close its output and go on running: keep it killable.
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        pollfd wakeFd{wake.read.get(), POLLIN, 0};
        if (done == 0 && ::poll(&wakeFd, 1, 20) > 0) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    subscription = {};
    if (!killed && WIFEXITED(status)) {
        outcome.exitedNormally = true;
        outcome.exitStatus = WEXITSTATUS(status);
    }
    return outcome;
}

}  // namespace qv::platform
