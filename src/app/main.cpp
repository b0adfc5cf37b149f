/*
 * Runs the raw-scan worker when the command line asks for one, otherwise the desktop application.
 */
#include "app/command_line.h"
#include "app/desktop_main.h"
#include "app/worker_main.h"

int main(int argc, char** argv) {
    if (auto worker = qv::app::workerArguments({argv, static_cast<std::size_t>(argc)})) {
        return qv::app::runWorker(*worker);
    }
    return qv::app::runDesktop(argc, argv);
}
