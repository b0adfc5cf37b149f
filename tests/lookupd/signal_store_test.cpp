/*
 * Checks SignalStore, which keeps counts per prefix, category and source in a database file:
 * counts and first and last seen times survive reopening, stored text stays data, and an
 * unopenable path is an error naming it.
 */
#include "lookupd/signal_store.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace qv::lookupd {
namespace {

TEST(SignalStore, CountsPerPrefixCategoryAndSourceAcrossReopening) {
    const auto path = std::filesystem::path(testing::TempDir()) / "lookupd-signals-test.db";
    std::filesystem::remove(path);
    {
        // The store lives only in this block, so it is closed before the reopening below.
        auto store = SignalStore::open(path);
        ASSERT_TRUE(store) << store.error().message();
        // Two identical mobile signals in one call count twice; tablet differs in category and
        // gets a row of its own.
        ASSERT_TRUE((*store)->record({{"3C:22:FB", "mobile", "api"}, {"3C:22:FB", "mobile", "api"},
                                      {"3C:22:FB", "tablet", "api"}},
                                     "2026-12-15T10:00:00Z"));
        // Text that would be SQL if it were pasted into the statement stays data.
        ASSERT_TRUE((*store)->record({{"3C:22:FB", "mobile", "api"}, {"'); DROP TABLE device_signals;--", "x", "y"}},
                                     "2026-12-15T11:00:00Z"));
    }
    auto store = SignalStore::open(path);
    ASSERT_TRUE(store);
    const auto rows = (*store)->rows();
    ASSERT_TRUE(rows);
    // Rows sort by prefix, then category, and the quote character sorts before 3.
    ASSERT_EQ(rows->size(), 3u);
    const auto& injected = (*rows)[0];
    EXPECT_EQ(injected.oui, "'); DROP TABLE device_signals;--");
    const auto& mobile = (*rows)[1];
    EXPECT_EQ(mobile.category, "mobile");
    // Two from the first call plus one from the second make 3.
    EXPECT_EQ(mobile.count, 3);
    // The first timestamp stays as firstSeen, while lastSeen moves to the second call's.
    EXPECT_EQ(mobile.firstSeen, "2026-12-15T10:00:00Z");
    EXPECT_EQ(mobile.lastSeen, "2026-12-15T11:00:00Z");
    EXPECT_EQ((*rows)[2].category, "tablet");
    EXPECT_EQ((*rows)[2].count, 1);
    std::filesystem::remove(path);
}

TEST(SignalStore, UnopenableDatabaseIsAnError) {
    const auto store = SignalStore::open("/nonexistent/dir/signals.db");
    ASSERT_FALSE(store);
    EXPECT_NE(store.error().message().find("/nonexistent/dir/signals.db"), std::string::npos);
}

}  // namespace
}  // namespace qv::lookupd
