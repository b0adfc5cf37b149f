#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace qv::platform {
namespace {

using namespace std::chrono_literals;
using Outcome = InstanceClaim::Outcome;

constexpr auto kOuterBound = 30s;  // only a fault makes a test reach it

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv-single-instance-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::filesystem::create_directory(root_ / "run");
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime) savedRuntime_ = runtime;
        ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    }
    void TearDown() override {
        if (savedRuntime_) ::setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(root_);
    }
    std::expected<InstanceClaim, Error> claim(InstanceClaimOptions options = {}) {
        return claimSingleInstance("com.quorvalan.scanner.test", root_ / "config", options);
    }

    std::filesystem::path root_;
    std::optional<std::string> savedRuntime_;
};

TEST_F(SingleInstanceTest, ALaterStartBringsTheRunningCopyForward) {
    auto first = claim();
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_EQ(first->outcome, Outcome::First);
    ASSERT_TRUE(first->instance->answersLaterStarts());
    EXPECT_TRUE(std::filesystem::exists(root_ / "config" / "instance.lock"));

    auto answered = std::async(std::launch::async, [&] {
        pollfd p{first->instance->listenDescriptor(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kOuterBound).count())) != 1)
            return std::optional<std::string>();
        return first->instance->acceptActivation();
    });
    auto second = claim({.activationToken = "token-1"});
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(second->outcome, Outcome::BroughtToFront);
    EXPECT_EQ(second->instance, nullptr);
    EXPECT_EQ(answered.get(), "token-1");
}

// Quitting and starting again at once: the closing copy no longer answers but
// still holds the lock while it winds down, which may take longer than an
// answer; the new start waits for it and then takes over, with or without a
// socket.
TEST_F(SingleInstanceTest, AStartDuringTheFirstCopysWindDownTakesOver) {
    for (const bool withSocket : {true, false}) {
        SCOPED_TRACE(withSocket);
        if (!withSocket) ::unsetenv("XDG_RUNTIME_DIR");
        auto first = claim();
        ASSERT_TRUE(first) << first.error().message();
        ASSERT_EQ(first->outcome, Outcome::First);
        EXPECT_EQ(first->instance->answersLaterStarts(), withSocket);
        first->instance->stopAnswering();

        std::promise<void> waiting;
        auto second = std::async(std::launch::async, [&] {
            return claim({.waitWithSocket = 100ms,
                          .waitWithoutSocket = kOuterBound,
                          .waitWhileClosing = kOuterBound,
                          .onWaiting = [&] { waiting.set_value(); }});
        });
        ASSERT_EQ(waiting.get_future().wait_for(kOuterBound), std::future_status::ready);
        std::this_thread::sleep_for(400ms);  // writes still going out, past an answer's wait
        first->instance.reset();  // the closing copy has ended
        ASSERT_EQ(second.wait_for(kOuterBound), std::future_status::ready);
        auto taken = second.get();
        ASSERT_TRUE(taken) << taken.error().message();
        EXPECT_EQ(taken->outcome, Outcome::First);
        EXPECT_EQ(taken->instance->answersLaterStarts(), withSocket);
    }
}

// Without a private runtime folder the lock still keeps a second copy out;
// it cannot ask the first to come forward, and says why.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderASecondCopyIsRefused) {
    for (const char* runtime : {static_cast<const char*>(nullptr), "/tmp"}) {
        SCOPED_TRACE(runtime ? runtime : "unset");
        if (runtime) ::setenv("XDG_RUNTIME_DIR", runtime, 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        auto first = claim();
        ASSERT_TRUE(first) << first.error().message();
        ASSERT_EQ(first->outcome, Outcome::First);
        EXPECT_FALSE(first->instance->answersLaterStarts());
        auto second = claim({.waitWithoutSocket = 0ms});
        ASSERT_TRUE(second) << second.error().message();
        EXPECT_EQ(second->outcome, Outcome::AlreadyRunning);
        EXPECT_EQ(second->instance, nullptr);
        EXPECT_FALSE(second->why.empty());
    }
}

// Copies whose files live in different folders (another XDG_CONFIG_HOME)
// guard different files: each keeps its own socket in the shared runtime
// folder, and a later start still reaches the copy of its own folder.
TEST_F(SingleInstanceTest, CopiesOfDifferentFoldersKeepTheirOwnSockets) {
    auto first = claim();
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_EQ(first->outcome, Outcome::First);
    auto other = claimSingleInstance("com.quorvalan.scanner.test", root_ / "other-config", {});
    ASSERT_TRUE(other) << other.error().message();
    ASSERT_EQ(other->outcome, Outcome::First);
    EXPECT_TRUE(other->instance->answersLaterStarts());

    auto answered = std::async(std::launch::async, [&] {
        pollfd p{first->instance->listenDescriptor(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kOuterBound).count())) != 1)
            return std::optional<std::string>();
        return first->instance->acceptActivation();
    });
    auto second = claim({.activationToken = "token-2"});
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(second->outcome, Outcome::BroughtToFront);
    EXPECT_EQ(answered.get(), "token-2");
}

// A lock that cannot be set up must not pass for a running copy: the start
// goes on unguarded and says the real cause.
TEST_F(SingleInstanceTest, ALockThatCannotBeSetUpLeavesTheStartUnguarded) {
    std::filesystem::create_directories(root_ / "config" / "instance.lock");
    { std::ofstream(root_ / "file") << "not a folder"; }
    const struct {
        const char* name;
        std::filesystem::path folder;
        const char* cause;
    } cases[] = {
        {"folder under a file", root_ / "file" / "config", "create"},
        {"lock file is a folder", root_ / "config", "open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = claimSingleInstance("com.quorvalan.scanner.test", c.folder, {.waitWithSocket = 0ms});
        ASSERT_TRUE(got) << got.error().message();
        EXPECT_EQ(got->outcome, Outcome::Unguarded);
        EXPECT_EQ(got->instance, nullptr);
        EXPECT_NE(got->why.find(c.cause), std::string::npos) << got->why;
    }
}

// A lock file the user may only read still locks, through the read-only retry.
TEST_F(SingleInstanceTest, AReadOnlyLockFileStillKeepsASecondCopyOut) {
    // Root opens any file for writing: the retry would not be taken.
    if (::geteuid() == 0) GTEST_SKIP() << "needs a user that file permissions bind";
    ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::create_directories(root_ / "config");
    { std::ofstream(root_ / "config" / "instance.lock"); }
    std::filesystem::permissions(root_ / "config" / "instance.lock", std::filesystem::perms::owner_read);
    auto first = claim();
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_EQ(first->outcome, Outcome::First);
    auto second = claim({.waitWithoutSocket = 0ms});
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(second->outcome, Outcome::AlreadyRunning);
}

// A socket that cannot be bound leaves the lock guarding, with the cause.
TEST_F(SingleInstanceTest, ASocketThatCannotBeBoundStillHoldsTheLock) {
    std::filesystem::path socket;
    {
        auto earlier = claim();
        ASSERT_TRUE(earlier && earlier->instance) << "a copy that ran before, to learn the socket's name";
        for (const auto& entry : std::filesystem::directory_iterator(root_ / "run")) socket = entry.path();
    }
    ASSERT_FALSE(socket.empty());
    std::filesystem::create_directory(socket);
    auto first = claim();
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_EQ(first->outcome, Outcome::First);
    EXPECT_FALSE(first->instance->answersLaterStarts());
    EXPECT_NE(first->why.find("bind"), std::string::npos) << first->why;
}

}  // namespace
}  // namespace qv::platform
