#pragma once

#include "app/command_line.h"

namespace qv::app {

// Runs the ARP sweep worker with its 30 s deadline; returns the exit code.
int runWorker(const WorkerArguments& arguments);

}  // namespace qv::app
