#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qv::lookupd {

// Counts open connections per client address and in total, so that no one
// address can take every connection the server is willing to hold.
// Thread-safe.
class ConnectionLimits {
public:
    ConnectionLimits(std::size_t perAddress, std::size_t total) : perAddress_(perAddress), total_(total) {}

    enum class Admission {
        admitted,
        refused,       // at a cap, and already refused since it was reached
        firstRefusal,  // at a cap, refused for the first time since: worth a log line
    };
    // Counts one more connection from `address` unless a cap is reached.
    Admission open(const std::string& address);
    // Ends one admitted connection.
    void close(const std::string& address);

    std::size_t open() const;

private:
    struct Count {
        std::size_t connections = 0;
        bool refusing = false;
    };

    const std::size_t perAddress_;
    const std::size_t total_;
    mutable std::mutex mutex_;
    std::size_t open_ = 0;
    bool refusingAll_ = false;
    std::unordered_map<std::string, Count> counts_;  // only addresses with a connection open
};

}  // namespace qv::lookupd
