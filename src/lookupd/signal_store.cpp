/*
 * Keeps community device signals in an SQLite table with one row per (oui, category, source),
 * counting repeats and recording the first and last time each was seen. open() opens or creates
 * the database and its schema, record() adds a batch in one transaction, and rows() reads the
 * whole table sorted by key. The connection is opened without SQLite's own mutex, so mutex_
 * serializes record() and rows() on the shared handle.
 */
#include "lookupd/signal_store.h"

#include <sqlite3.h>

#include "base/quote.h"

namespace qv::lookupd {

namespace {

// WAL lets readers on other connections go on while a write is in progress; IF NOT EXISTS lets an
// existing database be reopened unchanged.
constexpr const char* kSchema =
    "PRAGMA journal_mode = WAL;"
    "CREATE TABLE IF NOT EXISTS device_signals ("
    "  oui TEXT NOT NULL, category TEXT NOT NULL, source TEXT NOT NULL,"
    "  count INTEGER NOT NULL, first_seen TEXT NOT NULL, last_seen TEXT NOT NULL,"
    "  PRIMARY KEY (oui, category, source));";

// A new key starts with count 1 and both timestamps at ?4; a repeat only raises count and moves
// last_seen, so the same triple posted three times ends with count 3 and its first first_seen.
constexpr const char* kUpsert =
    "INSERT INTO device_signals (oui, category, source, count, first_seen, last_seen) VALUES (?1, ?2, ?3, 1, ?4, ?4) "
    "ON CONFLICT (oui, category, source) DO UPDATE SET count = count + 1, last_seen = excluded.last_seen";

Error sqliteError(sqlite3* db, std::string_view what) {
    // sqlite3_errmsg reports the connection's latest error, so this must be called right after the
    // failing call.
    return Error(std::string("lookupd: signal database: ") + std::string(what) + ": " + sqlite3_errmsg(db));
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // Finalizes on every return path; finalizing a null statement does nothing.
    ~Statement() { sqlite3_finalize(stmt); }
};

std::expected<void, Error> exec(sqlite3* db, const char* sql) {
    // The SQL text itself becomes the error's context, naming the statement that failed.
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return std::unexpected(sqliteError(db, sql));
    return {};
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    // A NULL column reads as an empty string.
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

std::expected<std::unique_ptr<SignalStore>, Error> SignalStore::open(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    // sqlite3_open_v2 can return a handle even when it fails, so it is owned at once and closed by
    // the destructor on the error path too.
    std::unique_ptr<SignalStore> store(new SignalStore(db));  // closes db on every path
    if (rc != SQLITE_OK) {
        return std::unexpected(Error("lookupd: cannot open signal database " + quote(path.string()) + ": " +
                                     (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))));
    }
    // Waits up to 2000 ms for another connection's lock before reporting SQLITE_BUSY.
    sqlite3_busy_timeout(db, 2000);
    if (auto r = exec(db, kSchema); !r) {
        return std::unexpected(Error::wrap("lookupd: signal database " + quote(path.string()), r.error()));
    }
    return store;
}

SignalStore::~SignalStore() { sqlite3_close(db_); }

std::expected<void, Error> SignalStore::record(const std::vector<Signal>& signals, const std::string& now) {
    // An empty batch opens no transaction.
    if (signals.empty()) return {};
    std::lock_guard lock(mutex_);
    Statement insert;
    if (sqlite3_prepare_v2(db_, kUpsert, -1, &insert.stmt, nullptr) != SQLITE_OK) {
        return std::unexpected(sqliteError(db_, "prepare"));
    }
    // IMMEDIATE takes the write lock at the start, and the single transaction makes the batch
    // all-or-nothing.
    if (auto r = exec(db_, "BEGIN IMMEDIATE"); !r) return r;
    for (const auto& s : signals) {
        // The statement must be reset before it can be bound and stepped again.
        sqlite3_reset(insert.stmt);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, and the explicit length means no
        // terminator is needed.
        sqlite3_bind_text(insert.stmt, 1, s.oui.data(), static_cast<int>(s.oui.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.stmt, 2, s.category.data(), static_cast<int>(s.category.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.stmt, 3, s.source.data(), static_cast<int>(s.source.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.stmt, 4, now.data(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert.stmt) != SQLITE_DONE) {
            // The message is captured before ROLLBACK, which could replace the connection's last
            // error.
            auto error = sqliteError(db_, "insert");
            (void)exec(db_, "ROLLBACK");
            return std::unexpected(error);
        }
    }
    if (auto r = exec(db_, "COMMIT"); !r) {
        (void)exec(db_, "ROLLBACK");
        return r;
    }
    return {};
}

std::expected<std::vector<SignalStore::Row>, Error> SignalStore::rows() {
    std::lock_guard lock(mutex_);
    Statement select;
    if (sqlite3_prepare_v2(db_,
                           "SELECT oui, category, source, count, first_seen, last_seen FROM device_signals "
                           "ORDER BY oui, category, source",
                           -1, &select.stmt, nullptr) != SQLITE_OK) {
        return std::unexpected(sqliteError(db_, "prepare"));
    }
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
        rows.push_back({columnText(select.stmt, 0), columnText(select.stmt, 1), columnText(select.stmt, 2),
                        sqlite3_column_int64(select.stmt, 3), columnText(select.stmt, 4), columnText(select.stmt, 5)});
    }
    // The loop stops on SQLITE_DONE or on an error; an error drops the rows read so far.
    if (rc != SQLITE_DONE) return std::unexpected(sqliteError(db_, "select"));
    return rows;
}

}  // namespace qv::lookupd
