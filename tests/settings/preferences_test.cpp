/*
 * Tests Preferences, a key-value store kept in one JSON file. The tests cover typed reads with
 * fallbacks, writes that persist at once, no write when nothing changes, and atomic updates across
 * threads. They also cover keeping damaged files aside, error messages, the default path taken
 * from XDG_CONFIG_HOME and HOME, removing temporary leftovers, and a file that stays readable when
 * its writer is killed. Each test works in its own ScratchDir, and checks that values persisted by
 * opening a second store on the same file.
 */
#include "settings/preferences.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_dir.h"

namespace qv::settings {
namespace {

using testing::readAll;
using testing::ScratchDir;
using testing::writeAll;

// Records a test failure with the error text and returns null when opening fails.
std::shared_ptr<Preferences> open(const std::filesystem::path& file) {
    auto prefs = Preferences::Open(file);
    EXPECT_TRUE(prefs) << prefs.error().message();
    return prefs.value_or(nullptr);
}

// Lists the files in the folder, not below it, whose names contain ".damaged-".
std::vector<std::filesystem::path> damagedCopies(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) found.push_back(entry.path());
    return found;
}

TEST(Preferences, TypedValuesPersistAtOnceAndReadTheirFallbacks) {
    ScratchDir dir;
    // The test never creates "app" itself, so the first successful write proves the store creates
    // the folder.
    const auto file = dir.path() / "app" / "preferences.json";
    auto prefs = open(file);
    EXPECT_EQ(prefs->Text("absent"), "");
    EXPECT_EQ(prefs->Float("absent"), 0);
    EXPECT_TRUE(prefs->Flag("absent", true));
    EXPECT_FALSE(prefs->Flag("absent", false));

    // Quotes, angle brackets, an ampersand and a non-ASCII letter check that escaping round-trips.
    ASSERT_TRUE(prefs->SetText("text", "héllo \"x\" <&>"));
    ASSERT_TRUE(prefs->SetFlag("flag", false));
    ASSERT_TRUE(prefs->SetFloat("float", 900.5));
    ASSERT_TRUE(prefs->SetText("gone", "soon"));
    ASSERT_TRUE(prefs->Remove("gone"));
    // Removing a key that was never there succeeds.
    ASSERT_TRUE(prefs->Remove("never there"));

    // A second store over the same file sees every change without a save call.
    auto reopened = open(file);
    EXPECT_EQ(reopened->Text("text"), "héllo \"x\" <&>");
    EXPECT_FALSE(reopened->Flag("flag", true));
    EXPECT_EQ(reopened->Float("float"), 900.5);
    EXPECT_FALSE(reopened->Has("gone"));

    // A value of another type reads as absent rather than converted.
    EXPECT_EQ(reopened->Text("float"), "");
    // A text read as a float gives 0; read as a flag, it gives the fallback passed in.
    EXPECT_EQ(reopened->Float("text"), 0);
    EXPECT_TRUE(reopened->Flag("text", true));
}

// The callback sees "" for an absent key and returns the new text. Returning nullopt keeps the
// current value, so the third call leaves "ab".
TEST(Preferences, UpdateTextSeesTheCurrentValueAndCanKeepIt) {
    ScratchDir dir;
    auto prefs = open(dir.path() / "p.json");
    ASSERT_TRUE(prefs->UpdateText("k", [](std::string_view current) {
        EXPECT_EQ(current, "");
        return std::optional<std::string>("a");
    }));
    ASSERT_TRUE(prefs->UpdateText("k", [](std::string_view current) { return std::string(current) + "b"; }));
    ASSERT_TRUE(prefs->UpdateText("k", [](std::string_view) { return std::optional<std::string>(); }));
    EXPECT_EQ(prefs->Text("k"), "ab");
}

// A call that changes nothing must not write: with every write failing, it
// still succeeds. (A needless write costs a disk flush and can undo what
// another program stored in the meantime.)
TEST(Preferences, ChangesThatChangeNothingWriteNothing) {
    ScratchDir dir;
    auto prefs = open(dir.path() / "blocker" / "p.json");
    ASSERT_TRUE(prefs->SetText("k", "same"));
    // Replacing the folder with a regular file makes every later real write fail, so only calls
    // that skip writing can succeed.
    std::filesystem::remove_all(dir.path() / "blocker");
    writeAll(dir.path() / "blocker", "a file where the folder was");

    EXPECT_TRUE(prefs->Remove("absent"));
    EXPECT_TRUE(prefs->UpdateText("k", [](std::string_view current) { return std::string(current); }));
    EXPECT_TRUE(prefs->SetText("k", "same"));
    EXPECT_FALSE(prefs->SetText("k", "other")) << "the blocker makes a real write fail";
    // A key absent before differs from one holding "", so this is a change and the write fails.
    EXPECT_FALSE(prefs->SetText("new", "")) << "an empty text where none was is a change";
    EXPECT_EQ(prefs->Text("k"), "same");
}

// Four threads make 25 increments each. Only if every read-modify-write runs as one step does the
// counter reach 100, both in memory and in a freshly opened store.
TEST(Preferences, ConcurrentUpdatesLoseNothing) {
    ScratchDir dir;
    const auto file = dir.path() / "p.json";
    auto prefs = open(file);
    constexpr int threads = 4, rounds = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&prefs, t] {
            for (int i = 0; i < rounds; ++i) {
                ASSERT_TRUE(prefs->UpdateText("counter", [](std::string_view current) {
                    return std::to_string((current.empty() ? 0 : std::stoi(std::string(current))) + 1);
                }));
                ASSERT_TRUE(prefs->SetFlag("flag" + std::to_string(t), i % 2 == 0));
                (void)prefs->Text("counter");
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(prefs->Text("counter"), std::to_string(threads * rounds));
    EXPECT_EQ(open(file)->Text("counter"), std::to_string(threads * rounds));
}

TEST(Preferences, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    // A truncated object, an array, an empty file and a bare string: none of them is a JSON
    // object. Each must open as an empty store, leaving exactly one damaged copy with the original
    // bytes.
    for (const std::string damaged : {"{\"quorvalan.theme\": \"dark\"", "[1, 2]", "", "\"text\""}) {
        ScratchDir dir;
        const auto file = dir.path() / "p.json";
        writeAll(file, damaged);
        auto prefs = open(file);
        ASSERT_TRUE(prefs) << damaged;
        EXPECT_EQ(prefs->Text("quorvalan.theme"), "");
        ASSERT_TRUE(prefs->SetText("quorvalan.theme", "light"));

        const auto copies = damagedCopies(dir.path());
        ASSERT_EQ(copies.size(), 1u) << damaged;
        EXPECT_EQ(readAll(copies[0]), damaged);
        EXPECT_EQ(open(file)->Text("quorvalan.theme"), "light");
    }
}

TEST(Preferences, UnreadableFileIsAnErrorAndFailedWritesChangeNothing) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    // A folder at the file's path cannot be read, so Open fails with the read prefix.
    auto unreadable = Preferences::Open(dir.path() / "folder");
    ASSERT_FALSE(unreadable);
    EXPECT_TRUE(unreadable.error().message().starts_with("settings: cannot read the preferences: "))
        << unreadable.error().message();

    // A regular file where the folder should be makes every write fail.
    auto prefs = open(dir.path() / "blocker" / "p.json");
    writeAll(dir.path() / "blocker", "x");
    auto written = prefs->SetText("k", "v");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().message().starts_with("settings: cannot save the preferences: "))
        << written.error().message();
    // The failed write left the in-memory value unchanged too.
    EXPECT_FALSE(prefs->Has("k"));
}

TEST(Preferences, DefaultFileIsInTheUserConfigurationFolder) {
    // HOME and XDG_CONFIG_HOME are saved here and restored at the end. A relative or empty
    // XDG_CONFIG_HOME is ignored in favour of HOME/.config.
    const std::string savedConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/someone", 1);
    const struct {
        const char* xdgConfigHome;
        const char* expected;
    } cases[] = {
        {"/cfg", "/cfg/com.quorvalan.scanner/preferences.json"},
        {"relative/cfg", "/home/someone/.config/com.quorvalan.scanner/preferences.json"},
        {"", "/home/someone/.config/com.quorvalan.scanner/preferences.json"},
    };
    for (const auto& c : cases) {
        setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
        EXPECT_EQ(Preferences::DefaultFile("com.quorvalan.scanner").value(), c.expected) << c.xdgConfigHome;
    }
    setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

TEST(Preferences, OpeningRemovesLeftoversOfKilledWritesOnly) {
    ScratchDir dir;
    const auto file = dir.path() / "app" / "preferences.json";
    std::filesystem::create_directory(dir.path() / "app");
    // Only "preferences.json.tmp-" followed by exactly six letters or digits counts as a leftover.
    // The other names are too short, too long, belong to another file, or contain a dash, and must
    // survive.
    const std::vector<std::string> leftovers = {"preferences.json.tmp-a1B2c3", "preferences.json.tmp-ZZZZZZ"};
    const std::vector<std::string> others = {"preferences.json.tmp-short", "preferences.json.tmp-toolong7",
                                             "other.json.tmp-a1B2c3", "preferences.json.tmp-a1-2c3"};
    for (const auto& name : leftovers) writeAll(dir.path() / "app" / name, "{");
    for (const auto& name : others) writeAll(dir.path() / "app" / name, "{");

    auto prefs = open(file);
    for (const auto& name : leftovers) EXPECT_FALSE(std::filesystem::exists(dir.path() / "app" / name)) << name;
    for (const auto& name : others) EXPECT_TRUE(std::filesystem::exists(dir.path() / "app" / name)) << name;
    EXPECT_EQ(prefs->File(), file);
}

// A writer killed at any moment leaves a file that reads: the old or the new
// content, never a torn one.
TEST(Preferences, WriterKilledMidWriteLeavesAReadableFile) {
    ScratchDir dir;
    const auto file = dir.path() / "p.json";
    // Each round forks a writer that rewrites a 64 KiB value up to 2000 times and reports its
    // first success through a pipe.
    const std::string bulk(64 * 1024, 'x');
    for (int round = 0; round < 8; ++round) {
        int firstWrite[2];
        ASSERT_EQ(pipe(firstWrite), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto prefs = Preferences::Open(file);
            for (int i = 0; prefs && i < 2000; ++i) {
                const bool written = (*prefs)->SetText("bulk", bulk + std::to_string(i)).has_value();
                // The negation discards write's unused result without a warning.
                if (written && i == 0) (void)!write(firstWrite[1], "s", 1);
            }
            // _exit ends the child without running its copy of the test process's exit handlers.
            _exit(0);
        }
        close(firstWrite[1]);
        pollfd ready{firstWrite[0], POLLIN, 0};
        // Kills land at varied points of later writes, once one has completed.
        EXPECT_EQ(poll(&ready, 1, 10000), 1);
        close(firstWrite[0]);
        // The kill comes 5 ms after the first write in round 0 and 110 ms after in round 7. This
        // spreads the kill over different points of a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 15));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        auto prefs = open(file);
        ASSERT_TRUE(prefs);
        // A torn file would fail to parse and leave a damaged copy. Seeing the bulk prefix and no
        // copy shows that the last complete content survived.
        EXPECT_TRUE(prefs->Text("bulk").starts_with(bulk)) << "round " << round;
        EXPECT_TRUE(damagedCopies(dir.path()).empty()) << "round " << round;
    }
}

}  // namespace
}  // namespace qv::settings
