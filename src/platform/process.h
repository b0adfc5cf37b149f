#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/ipv4.h"

namespace qv::platform {

// A program (found on PATH), its arguments, and NAME=VALUE entries added to
// the inherited environment.
struct Command {
    std::vector<std::string> argv;
    std::vector<std::string> environment;
};

struct ProcessOutcome {
    bool started = false;
    bool exitedNormally = false;  // false when killed or crashed
    int exitStatus = -1;
    std::string output;  // standard output, up to the limit
};

// Runs the command without a shell and without a console window,
// standard input empty, standard error discarded, standard output captured.
// The process is killed when `ctx` ends; nothing is started if it already has.
ProcessOutcome runProcess(const Context& ctx, const Command& command,
                          std::size_t outputLimit = 1 << 20);

// The system ping sending one echo request to `host` and waiting `wait` for
// the reply; it exits with 0 on a reply and prints the reply's TTL. With an
// `interfaceName`, the request leaves through that interface only.
Command pingCommand(Ipv4 host, std::chrono::milliseconds wait, std::string_view interfaceName = {});

}  // namespace qv::platform
