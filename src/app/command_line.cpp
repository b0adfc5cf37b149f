/*
 * Decides from argv whether this process runs as the raw-scan worker, and with which interface and
 * range.
 */
#include "app/command_line.h"

#include <string_view>

namespace qv::app {

std::optional<WorkerArguments> workerArguments(std::span<const char* const> argv) {
    if (argv.size() < 4 || std::string_view(argv[1]) != kWorkerFlag) return std::nullopt;
    return WorkerArguments{argv[2], argv[3]};
}

}  // namespace qv::app
