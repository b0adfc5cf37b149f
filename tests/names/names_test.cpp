/*
 * Tests the device-name `Store`, which keys names by a normalised MAC and persists them as a JSON
 * file. Lookups accept any spelling of a MAC. The fixture opens the store in a scratch folder and
 * collects every log line the store emits. A save that fails leaves memory unchanged. A file that
 * does not read fully is renamed aside, with one log line naming the copy. `decodeNames` is tested
 * on its own for the lenient cases that still count as whole.
 */
#include "names/store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "names/codec.h"
#include "settings/scratch_dir.h"

namespace qv::names {
namespace {

using settings::testing::readAll;
using settings::testing::writeAll;

// Lists the files moved aside as damaged, found by their name prefix.
std::vector<std::filesystem::path> damagedCopies(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> copies;
    for (const auto& file : std::filesystem::directory_iterator(folder))
        if (file.path().filename().string().starts_with("device-names.json.damaged-")) copies.push_back(file.path());
    return copies;
}

class NamesTest : public ::testing::Test {
protected:
    Store open() {
        auto store = Store::open(file_, [this](std::string_view line) { logged_.emplace_back(line); });
        EXPECT_TRUE(store) << store.error().message();
        return std::move(*store);
    }

    settings::testing::ScratchDir dir_;
    std::filesystem::path file_ = fileBeside(dir_.path() / "preferences.json");
    std::vector<std::string> logged_;
};

// The name follows the MAC: the same device at another address, its MAC
// written another way, finds it after a restart.
TEST_F(NamesTest, ANameFollowsTheMACAcrossAnAddressChangeAndARestart) {
    EXPECT_EQ(file_, dir_.path() / "device-names.json");
    {
        Store store = open();
        EXPECT_EQ(store.find("a8:00:00:00:00:02"), nullptr);
        // A dashed, upper-case MAC and a padded name are stored as lower-case colon form with the
        // name trimmed, as the file text below shows.
        ASSERT_TRUE(store.set("A8-00-00-00-00-02", {"  Kitchen tablet ", "Lent to Sam"}));
        // An empty name with a note is kept, and it is written without a "name" member.
        ASSERT_TRUE(store.set("a8:00:00:00:00:03", {"", "note only"}));
    }
    EXPECT_EQ(readAll(file_),
              R"({"version":1,"devices":{"a8:00:00:00:00:02":{"name":"Kitchen tablet","note":"Lent to Sam"},)"
              R"("a8:00:00:00:00:03":{"note":"note only"}}})");
    struct stat info{};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    // The file is created readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Store store = open();
    // A dotted spelling finds the entry saved under the colon form.
    const DeviceName* name = store.find("a800.0000.0002");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, (DeviceName{"Kitchen tablet", "Lent to Sam"}));
    // A blank name with an empty note removes the entry rather than storing empties.
    ASSERT_TRUE(store.set("a8:00:00:00:00:02", {" ", ""}));
    EXPECT_EQ(store.find("a8:00:00:00:00:02"), nullptr);
    EXPECT_EQ(store.all(), (std::vector<std::pair<std::string, DeviceName>>{{"a8:00:00:00:00:03", {"", "note only"}}}));
    EXPECT_TRUE(logged_.empty());
}

TEST_F(NamesTest, AFailedSetChangesNothing) {
    Store store = open();
    ASSERT_TRUE(store.set("a8:00:00:00:00:02", {"Printer", ""}));
    // A key that is not a MAC is refused before anything is written.
    const auto bad = store.set("printer", {"x", ""});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), R"(names: "printer" is not a MAC address)");
    // A folder where the file goes makes the write fail.
    std::filesystem::remove(file_);
    // A directory at the file's path makes the save fail.
    std::filesystem::create_directory(file_);
    const auto unwritten = store.set("a8:00:00:00:00:02", {"Scanner", ""});
    ASSERT_FALSE(unwritten);
    EXPECT_TRUE(unwritten.error().message().starts_with("names: the name was not saved: "))
        << unwritten.error().message();
    // The old name survives, so memory changes only after the write succeeds.
    EXPECT_EQ(store.find("a8:00:00:00:00:02")->Name, "Printer");
}

// A damaged file is moved aside whole and never written over; the names that
// read stay in use.
TEST_F(NamesTest, ADamagedFileIsKeptAsideAndWhatReadIsKept) {
    // Each case is a file text and how many names must still load. An unknown version keeps none.
    // A bad key, a non-string name or a second spelling of the same MAC keeps only the first good
    // entry.
    struct Case {
        std::string text;
        std::size_t kept;
    } cases[] = {
        {"not json", 0},
        {R"({"version":2,"devices":{}})", 0},
        {R"({"version":1,"devices":{"a8:00:00:00:00:02":{"name":"ok"},"oops":{"name":"x"}}})", 1},
        {R"({"version":1,"devices":{"a8:00:00:00:00:02":{"name":"ok"},"a8:00:00:00:00:03":{"name":7}}})", 1},
        {R"({"version":1,"devices":{"a8:00:00:00:00:02":{"name":"ok"},"A8-00-00-00-00-02":{"name":"x"}}})", 1},
    };
    for (const auto& c : cases) {
        // Copies left by the previous case are removed so each case finds exactly one.
        for (const auto& copy : damagedCopies(dir_.path())) std::filesystem::remove(copy);
        logged_.clear();
        writeAll(file_, c.text);
        Store store = open();
        EXPECT_EQ(store.all().size(), c.kept) << c.text;
        const auto copies = damagedCopies(dir_.path());
        ASSERT_EQ(copies.size(), 1u) << c.text;
        // The copy is byte-identical and the original no longer exists, so the file was renamed,
        // not rewritten.
        EXPECT_EQ(readAll(copies[0]), c.text);
        ASSERT_EQ(logged_.size(), 1u);
        EXPECT_NE(logged_[0].find(copies[0].string()), std::string::npos) << logged_[0];
        EXPECT_FALSE(std::filesystem::exists(file_));
    }
}

// Unknown members, a null note and other spellings are tolerated, and the data still counts as
// whole. Entries with no name and note, or with both empty, are dropped.
TEST(NamesCodec, ReadsOtherSpellingsNullsAndUnknownMembers) {
    const auto decoded = decodeNames(
        R"({"version":1,"future":[1],"devices":{"A8-00-00-00-00-02":{"name":"Tablet","note":null,"colour":"red"},)"
        R"("a8:00:00:00:00:03":{},"a8:00:00:00:00:04":{"name":"","note":""}}})");
    EXPECT_TRUE(decoded.whole);
    EXPECT_EQ(decoded.names, (std::map<std::string, DeviceName>{{"a8:00:00:00:00:02", {"Tablet", ""}}}));
}

}  // namespace
}  // namespace qv::names
