#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

// CTest must hand every variable of the test's environment over, not only
// the first: without a private runtime folder Qt warns, and the window's
// single-instance guard works differently.
TEST(TestEnvironment, EveryVariableReachesTheTest) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(std::string(platform), "offscreen");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(runtime, &st), 0) << runtime;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << runtime;
}

}  // namespace
