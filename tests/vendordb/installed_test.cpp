#include "vendordb/installed.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv::vendordb {
namespace {

// Two copies of the fixture registry under `name`: "old" and a newer "new".
std::filesystem::path olderAndNewerRegistries(const char* name) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(dir);
    for (const char* copy : {"old", "new"}) {
        std::filesystem::create_directories(dir / copy);
        std::filesystem::copy(std::filesystem::path(QV_VENDORDB_FIXTURES) / "ieee", dir / copy);
    }
    std::ofstream(dir / "old" / ".lastupdate") << "1600000000\n";
    std::ofstream(dir / "new" / ".lastupdate") << "1661630937\n";
    return dir;
}

TEST(LocalVendors, TheNewestRegistryDirectoryWins) {
    const auto dir = olderAndNewerRegistries("vendordb-registry-dirs");
    const auto newest = newestRegistryDir({dir / "old", dir / "new", dir / "missing"});
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->string(), (dir / "new").string());
    EXPECT_FALSE(newestRegistryDir({dir / "missing"}));
    const auto loaded = LocalVendors::load({dir / "old", dir / "new"});
    ASSERT_TRUE(loaded);
    ASSERT_TRUE((*loaded)->updated());
    EXPECT_EQ(registryText(**loaded), "IEEE registry of 27 Aug 2022");
    const auto none = LocalVendors::load({dir / "missing"});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "vendordb: no IEEE registry installed (package ieee-data)");
}

// A refresh that broke the newer registry must not turn local vendors off.
TEST(LocalVendors, ABrokenNewerRegistryIsSkippedAndSaidSo) {
    const auto dir = olderAndNewerRegistries("vendordb-broken-newer");
    std::ofstream(dir / "new" / "mam.txt", std::ios::trunc);  // a download cut short
    std::vector<std::string> lines;
    const auto log = [&](std::string_view line) { lines.emplace_back(line); };
    const auto loaded = LocalVendors::load({dir / "new", dir / "old"}, log);
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ((*loaded)->dir(), dir / "old");
    EXPECT_TRUE((*loaded)->answer("f4:bd:9e:12:34:56"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("vendordb: skipped the IEEE registry in " + (dir / "new").string() + ", trying an older one: "),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("mam.txt"), std::string::npos) << "says why: " << lines[0];

    // None reads: the error of the last one tried, after the line about the other.
    std::ofstream(dir / "old" / "oui.txt", std::ios::trunc);
    lines.clear();
    const auto none = LocalVendors::load({dir / "new", dir / "old"}, log);
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().message().find((dir / "old" / "oui.txt").string()), std::string::npos)
        << none.error().message();
    EXPECT_EQ(lines.size(), 1u);
}

// Installed but unreadable is not "not installed": the user who has the
// package must not be told to install it. The only test of this process's
// shared registry.
TEST(LocalVendors, TheSharedRegistrySaysWhenNoneOfTheInstalledOnesReads) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "vendordb-shared-unreadable";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "new");
    std::filesystem::copy(std::filesystem::path(QV_VENDORDB_FIXTURES) / "ieee", dir / "new");
    std::ofstream(dir / "new" / "oui.txt", std::ios::trunc);
    setenv("QUORVALAN_SCANNER_IEEE_DATA", (dir / "missing").string().append(":").append((dir / "new").string()).c_str(), 1);
    ASSERT_EQ(localVendorsState(), RegistryState::NotLoaded);
    EXPECT_TRUE(localVendorsInstalled()) << "before the load, a registry is there";
    EXPECT_FALSE(sharedLocalVendors());
    EXPECT_EQ(localVendorsState(), RegistryState::Unreadable);
    EXPECT_FALSE(localVendorsInstalled());
    EXPECT_EQ(loadedLocalVendors(), nullptr);
    unsetenv("QUORVALAN_SCANNER_IEEE_DATA");
}

TEST(LocalVendors, AnswersOnlyWhatItKnows) {
    const auto local = LocalVendors::load({std::filesystem::path(QV_VENDORDB_FIXTURES) / "ieee"});
    ASSERT_TRUE(local) << local.error().message();
    EXPECT_TRUE((*local)->answer("f4:bd:9e:12:34:56"));
    EXPECT_TRUE((*local)->answer("3a:11:22:33:44:55"));  // randomised: nothing more to learn
    EXPECT_FALSE((*local)->answer("00:11:22:33:44:55"));  // a newer registry may name it
    EXPECT_FALSE((*local)->answer("not a mac"));
}

}  // namespace
}  // namespace qv::vendordb
