#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv::settings {

// One background thread that runs writes in the order they were queued, so
// that a caller (the interface thread) never waits for the disk. Thread-safe.
class WriteQueue {
public:
    using Write = std::function<std::expected<void, Error>()>;
    // Runs on the queue's thread with the write's outcome.
    using Done = std::function<void(const std::expected<void, Error>&)>;
    // Receives one complete diagnostic line.
    using LogWriter = std::function<void(std::string_view line)>;

    // `log` gets a line for every failed write and for writes left when a wait
    // runs out; standard error unless given. The thread starts with the first write.
    explicit WriteQueue(LogWriter log = {});
    // Runs every queued write, then ends the thread. On the queue's own thread
    // (a write's closure held the last owner) the thread ends by itself.
    ~WriteQueue();
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    // Queues `write` behind every write queued before it. A write under a
    // non-empty `slot` takes the place of one under the same slot that has not
    // started: the last value wins, and the replaced write's `done` gets the
    // outcome of the write that replaced it.
    void Enqueue(std::string slot, Write write, Done done = {});

    // Blocks until every write queued so far has run, at most `timeout`; false,
    // with a logged line, when time ran out first.
    bool WaitForWrites(std::chrono::milliseconds timeout);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace qv::settings
