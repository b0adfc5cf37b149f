/*
 * Checks that workerArguments picks worker mode only when the second argument is exactly
 * --raw-scan-worker and both an interface name and a CIDR follow it. A command line that is too
 * short, uses a misspelled flag or puts the flag in the wrong place yields nothing, and any words
 * after the CIDR are ignored.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::app {
namespace {

TEST(WorkerArguments, OnlyTheFullWorkerCommandLineSelectsWorkerMode) {
    using Args = std::vector<const char*>;
    for (const Args& desktop : {Args{"app"}, Args{"app", "--raw-scan-worker"}, Args{"app", "--raw-scan-worker", "eth0"},
                                Args{"app", "--raw-scan-workers", "eth0", "10.0.0.0/24"},
                                Args{"app", "eth0", "--raw-scan-worker", "10.0.0.0/24"}}) {
        EXPECT_FALSE(workerArguments(desktop)) << desktop.size();
    }
    auto worker = workerArguments(Args{"app", "--raw-scan-worker", "eth0", "10.0.0.0/24", "ignored"});
    ASSERT_TRUE(worker);
    EXPECT_EQ(worker->interfaceName, "eth0");
    EXPECT_EQ(worker->cidr, "10.0.0.0/24");
}

}  // namespace
}  // namespace qv::app
