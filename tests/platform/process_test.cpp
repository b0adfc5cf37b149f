#include "platform/process.h"

#include <signal.h>

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

// The command-line scanner blocks Ctrl-C's signals for its watcher thread; a
// program it starts must still take them.
TEST(RunProcess, TheChildStartsWithNoSignalBlocked) {
    sigset_t interrupts, before;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupts, &before);
    const auto outcome = runProcess(Context(), {{"grep", "^SigBlk:", "/proc/self/status"}, {}});
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

    ASSERT_TRUE(outcome.exitedNormally);
    EXPECT_EQ(outcome.output, "SigBlk:\t0000000000000000\n");
}

}  // namespace
}  // namespace qv::platform
