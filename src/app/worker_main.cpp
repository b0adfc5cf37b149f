/*
 * Runs the raw scan worker under a fresh root context limited to rawscan::rawScanWorkerTimeout,
 * streaming its output to standard output; a failure becomes one line on standard error and exit
 * code 1.
 */
#include "app/worker_main.h"

#include "base/context.h"
#include "platform/standard_streams.h"
#include "rawscan/worker.h"

namespace qv::app {

int runWorker(const WorkerArguments& arguments) {
    // The timeout ends ctx through the deadline timer thread, so RunWorker can see it while
    // running.
    const auto ctx = Context().withTimeout(rawscan::rawScanWorkerTimeout);
    auto result = rawscan::RunWorker(ctx, arguments.interfaceName, arguments.cidr, platform::writeStandardOutput);
    if (!result) {
        platform::writeStandardError("raw scan worker: " + result.error().message() + "\n");
        return 1;
    }
    return 0;
}

}  // namespace qv::app
