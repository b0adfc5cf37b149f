#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "lookupd/wire.h"

struct sqlite3;

namespace qv::lookupd {

// The community signals in an SQLite database: one row per prefix, category
// and source with its count and the first and last time it was reported.
// Thread-safe; one connection shared under a lock.
class SignalStore {
public:
    // Opens or creates the database and its table.
    static std::expected<std::unique_ptr<SignalStore>, Error> open(const std::filesystem::path& path);
    ~SignalStore();
    SignalStore(const SignalStore&) = delete;
    SignalStore& operator=(const SignalStore&) = delete;

    // Counts every signal in one transaction: all are stored or none.
    std::expected<void, Error> record(const std::vector<Signal>& signals, const std::string& now);

    struct Row {
        std::string oui, category, source;
        std::int64_t count = 0;
        std::string firstSeen, lastSeen;
    };
    // Every row, ordered by prefix, category and source.
    std::expected<std::vector<Row>, Error> rows();

private:
    explicit SignalStore(sqlite3* db) : db_(db) {}

    std::mutex mutex_;
    sqlite3* db_;
};

}  // namespace qv::lookupd
