#pragma once

#include <optional>
#include <span>
#include <string>

namespace qv::app {

inline constexpr const char* kWorkerFlag = "--raw-scan-worker";

struct WorkerArguments {
    std::string interfaceName;
    std::string cidr;
};

// Worker mode only for "<program> --raw-scan-worker IFACE CIDR [ignored...]";
// every other command line starts the desktop application.
std::optional<WorkerArguments> workerArguments(std::span<const char* const> argv);

}  // namespace qv::app
