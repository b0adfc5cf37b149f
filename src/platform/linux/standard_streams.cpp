#include "platform/standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace qv::platform {

namespace {

void writeAll(int fd, std::string_view text) {
    // One write() carries a whole line to a pipe atomically up to PIPE_BUF;
    // the lock keeps longer texts and short writes whole as well.
    static std::mutex lock;
    std::lock_guard guard(lock);
    while (!text.empty()) {
        const auto written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void writeStandardOutput(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void writeStandardError(std::string_view text) { writeAll(STDERR_FILENO, text); }

}  // namespace qv::platform
