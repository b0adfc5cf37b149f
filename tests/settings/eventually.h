#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace qv::settings::testing {

// Polls `done` for up to 30 s: the key store reads and writes on its own
// threads. Generous, since it returns as soon as `done` holds.
inline bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

}  // namespace qv::settings::testing
