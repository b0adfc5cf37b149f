#pragma once

namespace qv::platform {

// A descriptor that becomes readable (one byte per request) when this process
// is asked to end: SIGTERM (a logout, `kill`) or SIGINT. A second request ends
// the process at once. Nothing is blocked or inherited: programs this process
// starts keep the default handling. The first call installs the handlers.
int terminationRequests();
// Empties that descriptor once its requests are handled.
void clearTerminationRequests();
// A request that did not end the process: the next one is again handled as
// a first, through the descriptor.
void rearmTerminationRequests();

}  // namespace qv::platform
