#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"
#include "settings/write_queue.h"

namespace qv::settings {

// The application's preference store: typed text, flag and floating-point
// values under string keys, kept as one JSON object in a file. Every change is
// written to the file at once by an atomic replace before it becomes visible;
// a change that cannot be written is not made and returns the error. Safe for
// use from many threads. Other processes' changes to the file are not seen.
// The interface thread queues its changes with Later instead of waiting for
// the disk.
class Preferences {
public:
    // Reads `file` (absent means empty), after removing what writes of it
    // that were killed left behind. A file that does not hold a JSON
    // object is moved aside to "<file>.damaged-<UTC time>" beside it and the store
    // starts empty; only a file that cannot be read at all is an error.
    // `log` gets the queued writes' failures (see WriteQueue).
    static std::expected<std::shared_ptr<Preferences>, Error> Open(std::filesystem::path file,
                                                                   WriteQueue::LogWriter log = {});

    // The file of the application `appID` in the user's configuration folder.
    static std::expected<std::filesystem::path, Error> DefaultFile(std::string_view appID);

    // Writes what is still queued first.
    ~Preferences();
    // The file that holds the values; damaged values are kept aside beside it.
    const std::filesystem::path& File() const;
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Reads give the fallback when the key is absent or holds another type.
    std::string Text(std::string_view key) const;
    bool Flag(std::string_view key, bool fallback) const;
    double Float(std::string_view key) const;
    bool Has(std::string_view key) const;
    // The value under `key` as JSON text when it is present but not a text
    // (a hand edit, another program); nullopt otherwise.
    std::optional<std::string> OtherTypeJSON(std::string_view key) const;

    std::expected<void, Error> SetText(std::string_view key, std::string_view value);
    std::expected<void, Error> SetFlag(std::string_view key, bool value);
    std::expected<void, Error> SetFloat(std::string_view key, double value);
    // Sets every key in one write, so that a reader or a process killed
    // meanwhile finds all of them changed or none.
    std::expected<void, Error> SetFloats(std::initializer_list<std::pair<std::string_view, double>> values);
    // Removing an absent key succeeds without writing.
    std::expected<void, Error> Remove(std::string_view key);

    // Reads, changes and writes the text under `key` as one step that no other
    // change of this store can interleave with. `change` gets the current text
    // (empty when absent) and returns the new one, or nullopt to keep it; a
    // text equal to the current one writes nothing. It runs under the
    // store's lock and must not call this store.
    using TextChange = std::function<std::optional<std::string>(std::string_view current)>;
    std::expected<void, Error> UpdateText(std::string_view key, const TextChange& change);

    // Runs `write` (which calls the setters above) on this store's writer
    // thread, behind every write queued before it; `slot` and `done` as in
    // WriteQueue::Enqueue. The value is seen by reads once it is written.
    void Later(std::string slot, WriteQueue::Write write, WriteQueue::Done done = {});
    // Blocks until every queued write has run, at most `timeout`; false when
    // time ran out (and logged).
    bool WaitForWrites(std::chrono::milliseconds timeout);

private:
    struct Values;
    Preferences(std::filesystem::path file, std::unique_ptr<Values> values, WriteQueue::LogWriter log);
    std::expected<void, Error> setValue(std::string_view key, nlohmann::json value);
    Values snapshot() const;
    // Writes `next` and makes it current; the caller holds writeLock_.
    std::expected<void, Error> commit(Values next);

    const std::filesystem::path file_;
    std::mutex writeLock_;   // one writer at a time, across its disk write
    mutable std::mutex lock_;  // values_, held only to copy or swap them
    std::unique_ptr<Values> values_;
    // Last, so that it runs what is queued while the rest still exists.
    WriteQueue writes_;
};

}  // namespace qv::settings
