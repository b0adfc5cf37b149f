// Preferences and history on a full file system: a small tmpfs mounted in
// the private mount namespace that CTest starts this test in (unshare).
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history.h"
#include "settings/preferences.h"
#include "settings/scratch_dir.h"

namespace qv {
namespace {

using settings::testing::readAll;

history::Entry scan(std::string network) {
    history::Entry e;
    e.Subnet = "192.168.1.23/24";
    e.Network = std::move(network);
    e.Devices.push_back({"192.168.1.1", "aa:bb:cc:00:11:22", "", "", false, "", "", "", "", false, false, false, ""});
    return e;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(folder)) names.push_back(file.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps the mount out of the parent namespace even where / is shared.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
            GTEST_SKIP() << "needs a private mount namespace (run it under unshare --mount): " << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }

    // Takes every free block, so that the next write of any size fails.
    void fill() {
        const int fd = ::open((dir_.path() / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        for (std::size_t size = 2048; size > 0; size /= 2)
            while (::write(fd, block.data(), size) > 0) {
            }
        ::close(fd);
    }
    void free() { std::filesystem::remove(dir_.path() / "filler"); }

    settings::testing::ScratchDir dir_;
    bool mounted_ = false;
    const std::filesystem::path file_ = dir_.path() / "app" / "preferences.json";
};

// A full disk fails the write with an error that names the file; the value in
// memory and the file stay as they were, and nothing is left behind.
TEST_F(FullDisk, FailedWritesNameTheFileAndKeepThePreviousState) {
    auto prefs = settings::Preferences::Open(file_).value();
    history::Store history(prefs, [](std::string_view) {});
    ASSERT_TRUE(prefs->SetText("quorvalan.theme", "dark"));
    ASSERT_TRUE(history.Add(scan("first")));
    const std::string before = readAll(file_);
    const auto namesBefore = namesIn(file_.parent_path());
    fill();

    auto theme = prefs->SetText("quorvalan.theme", "light");
    ASSERT_FALSE(theme);
    EXPECT_TRUE(contains(theme.error().message(), file_.string())) << theme.error().message();
    EXPECT_TRUE(contains(theme.error().message(), std::strerror(ENOSPC))) << theme.error().message();
    EXPECT_EQ(prefs->Text("quorvalan.theme"), "dark");

    auto saved = history.Add(scan("second"));
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message().starts_with("history: the scan was not saved: ")) << saved.error().message();
    EXPECT_TRUE(contains(saved.error().message(), file_.string())) << saved.error().message();
    EXPECT_TRUE(contains(saved.error().message(), std::strerror(ENOSPC))) << saved.error().message();
    EXPECT_EQ(history.All(), std::vector<history::Entry>{scan("first")});

    EXPECT_EQ(readAll(file_), before);
    EXPECT_EQ(namesIn(file_.parent_path()), namesBefore);

    free();
    ASSERT_TRUE(history.Add(scan("second")));
    EXPECT_EQ(history::Store(settings::Preferences::Open(file_).value()).All().size(), 2u);
}

// A damaged stored history is never replaced unless its copy was written.
TEST_F(FullDisk, DamagedHistoryIsNotReplacedWhenItsCopyCannotBeKept) {
    auto prefs = settings::Preferences::Open(file_).value();
    history::Store history(prefs, [](std::string_view) {});
    const std::string damaged = R"j([{"time":"yesterday"}])j";
    ASSERT_TRUE(prefs->SetText(history::historyKey, damaged));
    const auto namesBefore = namesIn(file_.parent_path());
    fill();

    auto saved = history.Add(scan("new"));
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message().starts_with(
        "history: the scan was not saved: cannot keep the damaged scan history aside: "))
        << saved.error().message();
    EXPECT_EQ(prefs->Text(history::historyKey), damaged);
    EXPECT_EQ(namesIn(file_.parent_path()), namesBefore);

    free();
    ASSERT_TRUE(history.Add(scan("new")));
    EXPECT_EQ(history.All(), std::vector<history::Entry>{scan("new")});
}

}  // namespace
}  // namespace qv
