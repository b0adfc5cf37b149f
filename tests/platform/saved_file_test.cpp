// A file the user saves through the window behaves like any file a program
// saves: umask-made mode, kept mode, links followed, all-or-nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"

namespace fs = std::filesystem;
using qv::platform::saveFileAtomically;

namespace {

// Each test gets a folder named after the PID and test name, cleared first so leftovers from an
// earlier run do not count. The umask is process-wide, so it is set to 022 and restored in
// `TearDown`.
class SavedFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("qv-saved-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        oldMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask_);
        fs::remove_all(folder_);
    }

    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Masks with 07777 so setuid, setgid and sticky bits would also show in a mismatch.
    static mode_t mode(const fs::path& file) {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
        return st.st_mode & 07777;
    }
    // Counts the folder's entries to detect temporaries left behind.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
    mode_t oldMask_ = 0;
};

TEST_F(SavedFile, NewFileGetsTheModeTheUmaskGives) {
    // A new file gets 0666 with the umask bits cleared: 022 gives 0644, 027 gives 0640 and 077
    // gives 0600.
    for (const auto& [mask, expected] : {std::pair<mode_t, mode_t>{022, 0644}, {027, 0640}, {077, 0600}}) {
        ::umask(mask);
        // The mask is printed in decimal, so 022 gives "new-18.csv"; the names differ per mask,
        // which is all that is needed.
        const auto file = folder_ / ("new-" + std::to_string(mask) + ".csv");
        ASSERT_TRUE(saveFileAtomically(file, "a,b\n"));
        EXPECT_EQ(mode(file), expected) << "umask " << std::oct << mask;
        EXPECT_EQ(read(file), "a,b\n");
    }
}

TEST_F(SavedFile, OverwrittenFileKeepsItsMode) {
    const auto file = folder_ / "shared.csv";
    std::ofstream(file) << "old\n";
    ::chmod(file.c_str(), 0664);
    ::umask(077);
    ASSERT_TRUE(saveFileAtomically(file, "new\n"));
    EXPECT_EQ(mode(file), 0664u);
    EXPECT_EQ(read(file), "new\n");
    EXPECT_EQ(entries(), 1u) << "no temporary left behind";
}

TEST_F(SavedFile, SymbolicLinkIsFollowedAndKept) {
    fs::create_directories(folder_ / "real");
    const auto target = folder_ / "real" / "devices.nft";
    std::ofstream(target) << "old\n";
    ::chmod(target.c_str(), 0640);
    const auto link = folder_ / "devices.nft";
    fs::create_symlink("real/devices.nft", link);
    // A link to a link, as a user's dotfiles often are.
    const auto outer = folder_ / "latest.nft";
    // Two links deep: the write must reach the final target and replace neither link.
    fs::create_symlink(link, outer);

    ASSERT_TRUE(saveFileAtomically(outer, "new\n"));
    EXPECT_TRUE(fs::is_symlink(outer));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(target), "new\n");
    EXPECT_EQ(mode(target), 0640u);
    // The entries are the real folder and the two links, so no temporary is left in folder_.
    EXPECT_EQ(entries(), 3u) << "the temporary is made beside the target";
}

TEST_F(SavedFile, DanglingLinkCreatesItsTarget) {
    const auto link = folder_ / "export.json";
    // The relative target is resolved against the link's folder and created there with the umask's
    // mode, 0644.
    fs::create_symlink("made-later.json", link);
    ASSERT_TRUE(saveFileAtomically(link, "[]\n"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(folder_ / "made-later.json"), "[]\n");
    EXPECT_EQ(mode(folder_ / "made-later.json"), 0644u);
}

TEST_F(SavedFile, FailureLeavesWhatWasThereAndNamesTheChosenPath) {
    const auto loop = folder_ / "loop.csv";
    // A link pointing to itself cannot be resolved; the error must name the path the user chose.
    fs::create_symlink("loop.csv", loop);
    const auto looped = saveFileAtomically(loop, "x");
    ASSERT_FALSE(looped);
    EXPECT_NE(looped.error().message().find("loop.csv"), std::string::npos) << looped.error().message();

    // A folder where the file should go: the rename fails, even for root.
    const auto taken = folder_ / "taken.csv";
    // A non-empty directory cannot be replaced by a rename, whatever the privileges.
    fs::create_directories(taken / "inside");
    const auto refused = saveFileAtomically(taken, "new\n");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("taken.csv"), std::string::npos) << refused.error().message();
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
    // Only loop.csv and taken.csv remain.
    EXPECT_EQ(entries(), 2u) << "no temporary left behind";
}

}  // namespace
