/*
 * Tests the queue behind Preferences::Later. Later takes a write, an optional slot name and an
 * optional completion callback, and runs queued writes in order on a writer thread. holdWriter
 * blocks that thread so tests can build a queue. Record gathers log lines and outcomes under a
 * mutex, because the writer calls them from its own thread. The tests cover order, slot
 * replacement, failure reporting, waits that time out, and writes that outlive the last owner.
 */
#include "settings/write_queue.h"

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_dir.h"
#include "settings/preferences.h"

namespace qv::settings {
namespace {

using namespace std::chrono_literals;
using testing::ScratchDir;

// Collects what the writer logs and the order in which outcomes arrive.
struct Record {
    std::mutex lock;
    std::vector<std::string> lines;
    // The writer thread calls this, so each line is appended under the lock.
    WriteQueue::LogWriter log() {
        return [this](std::string_view line) {
            std::lock_guard guard(lock);
            lines.emplace_back(line);
        };
    }
    // Records "name ok" or "name failed: " plus the error message, in the order outcomes arrive.
    WriteQueue::Done done(std::string name) {
        return [this, name](const std::expected<void, Error>& outcome) {
            std::lock_guard guard(lock);
            lines.push_back(name + (outcome ? " ok" : " failed: " + outcome.error().message()));
        };
    }
};

// Uses EXPECT rather than ASSERT so the helper can still return, giving nullptr when Open fails.
std::shared_ptr<Preferences> open(const std::filesystem::path& file, WriteQueue::LogWriter log = {}) {
    auto prefs = Preferences::Open(file, std::move(log));
    EXPECT_TRUE(prefs) << prefs.error().message();
    return prefs.value_or(nullptr);
}

// Holds the writer until the returned promise is set, so that later writes queue up.
std::promise<void> holdWriter(Preferences& prefs) {
    std::promise<void> release;
    // share() gives a copyable handle the lambda can hold; every write queued later waits behind
    // this one.
    prefs.Later({}, [held = release.get_future().share()] {
        held.wait();
        return std::expected<void, Error>();
    });
    return release;
}

WriteQueue::Write append(Preferences& prefs, std::string text) {
    // Captures prefs by reference, so the Preferences must still exist when the queued write runs.
    return [&prefs, text] {
        return prefs.UpdateText("log", [&](std::string_view current) { return std::string(current) + text; });
    };
}

// Three writes share the "theme" slot and only the last, "system", runs. It runs where the slot
// was first queued, between "a" and "b", and the replaced writes report in that place.
TEST(WriteQueue, RunsWritesInOrderAndOnlyTheLastOfASlot) {
    ScratchDir dir;
    const auto file = dir.path() / "preferences.json";
    Record record;
    auto prefs = open(file, record.log());
    auto release = holdWriter(*prefs);
    int themeWrites = 0;
    const auto theme = [&](std::string value) -> WriteQueue::Write {
        return [&, value] {
            ++themeWrites;
            return prefs->SetText("theme", value);
        };
    };
    prefs->Later({}, append(*prefs, "a"), record.done("a"));
    prefs->Later("theme", theme("dark"), record.done("dark"));
    prefs->Later({}, append(*prefs, "b"), record.done("b"));
    prefs->Later("theme", theme("light"), record.done("light"));
    prefs->Later("theme", theme("system"), record.done("system"));
    prefs->Later({}, append(*prefs, "c"), record.done("c"));
    EXPECT_EQ(prefs->Text("theme"), "") << "nothing is written while the writer is held";
    release.set_value();
    ASSERT_TRUE(prefs->WaitForWrites(10s));

    EXPECT_EQ(themeWrites, 1);
    // Replaced writes learn the outcome of the one that replaced them, in its place.
    EXPECT_EQ(record.lines, (std::vector<std::string>{"a ok", "dark ok", "light ok", "system ok", "b ok", "c ok"}));
    // Reopening reads the file, proving the order reached disk rather than only memory.
    auto reopened = open(file);
    EXPECT_EQ(reopened->Text("log"), "abc");
    EXPECT_EQ(reopened->Text("theme"), "system");
}

// The folder is replaced by a file, so saving fails. The failure goes once to the log and once to
// the write's callback, and the value in memory stays "light".
TEST(WriteQueue, AFailedWriteReachesItsCallerAndTheLog) {
    ScratchDir dir;
    const auto folder = dir.path() / "app";
    Record record;
    auto prefs = open(folder / "preferences.json", record.log());
    ASSERT_TRUE(prefs->SetText("theme", "light"));
    // A file where the folder was: nothing can be written there.
    std::filesystem::remove_all(folder);
    testing::writeAll(folder, "");

    prefs->Later("theme", [&] { return prefs->SetText("theme", "dark"); }, record.done("dark"));
    ASSERT_TRUE(prefs->WaitForWrites(10s));
    ASSERT_EQ(record.lines.size(), 2u);
    EXPECT_TRUE(record.lines[0].starts_with("settings: cannot save the preferences")) << record.lines[0];
    EXPECT_TRUE(record.lines[1].starts_with("dark failed: settings: cannot save the preferences")) << record.lines[1];
    EXPECT_EQ(prefs->Text("theme"), "light") << "a change that was not written is not made";
}

TEST(WriteQueue, WritesStillQueuedWhenTheStoreGoesAreWritten) {
    ScratchDir dir;
    const auto file = dir.path() / "preferences.json";
    Record record;
    auto prefs = open(file, record.log());
    auto release = holdWriter(*prefs);
    // A plain reference, so the queued lambdas hold no owner and prefs.reset below drops the last
    // one.
    Preferences& store = *prefs;
    prefs->Later({}, append(store, "a"));
    prefs->Later("size", [&store] { return store.SetFloat("width", 1200); });

    // A wait that runs out says so and loses nothing.
    EXPECT_FALSE(prefs->WaitForWrites(20ms));
    ASSERT_EQ(record.lines.size(), 1u);
    // Three counts the holdWriter write plus the two queued here.
    EXPECT_EQ(record.lines[0], "settings: 3 preference changes were not written within 20 ms");

    // The last owner goes while the writer is still held.
    auto released = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        release.set_value();
    });
    // Dropped while the writer is still held; the destructor must still write both queued changes,
    // as the reopened file shows.
    prefs.reset();
    released.get();
    auto reopened = open(file);
    EXPECT_EQ(reopened->Text("log"), "a");
    EXPECT_EQ(reopened->Float("width"), 1200);
}

// The history's writes hold the store they write to: the writer then ends
// the store on its own thread, without waiting for itself.
TEST(WriteQueue, AWriteThatHoldsTheLastOwnerEndsTheStore) {
    ScratchDir dir;
    const auto file = dir.path() / "preferences.json";
    auto prefs = open(file);
    auto release = holdWriter(*prefs);
    // The lambda keeps its own shared_ptr, so after prefs.reset the queued write holds the last
    // owner. When it finishes, the Preferences is destroyed on the writer's thread. The loop below
    // polls for up to 500 times 10ms.
    prefs->Later({}, [owner = prefs] { return owner->SetText("theme", "dark"); });
    const std::weak_ptr<Preferences> watched = prefs;
    prefs.reset();
    release.set_value();
    for (int i = 0; i < 500 && !watched.expired(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(open(file)->Text("theme"), "dark");
}

}  // namespace
}  // namespace qv::settings
