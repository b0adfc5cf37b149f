#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fmt/core.h>

#include "platform/linux/fd.h"

namespace qv::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view requestWord = "activate";
constexpr std::string_view answer = "ok\n";
constexpr std::size_t maxRequest = 512;

Error instanceError(std::string_view what, int code) {
    return Error(fmt::format("single instance: {}: {}", what, std::strerror(code)));
}

// $XDG_RUNTIME_DIR when it is an absolute folder that only this user can
// reach; anything else would let another user take or answer the socket.
std::expected<std::string, std::string> privateRuntimeFolder() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder || folder[0] != '/') return std::unexpected("XDG_RUNTIME_DIR is not set");
    struct stat st {};
    if (::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return std::unexpected(fmt::format("{} is no folder", folder));
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return std::unexpected(fmt::format("{} is not private to this user", folder));
    return std::string(folder);
}

// A short name for the lock's folder: copies that keep their files in
// different folders guard different files and must not share one socket.
std::string folderTag(const std::filesystem::path& folder) {
    std::error_code ignored;
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), ignored);
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a: the same in every build
    for (const unsigned char byte : (resolved.empty() ? folder : resolved).string()) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    return fmt::format("{:08x}", static_cast<std::uint32_t>(hash ^ (hash >> 32)));
}

std::optional<sockaddr_un> socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Waits until `fd` is ready for `events` or `deadline` passes.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Reads until a line feed, `limit` bytes or the deadline; what came.
std::string readLine(int fd, Clock::time_point deadline) {
    std::string text;
    char buffer[256];
    while (text.find('\n') == std::string::npos && text.size() < maxRequest && waitFor(fd, POLLIN, deadline)) {
        const auto got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const auto sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

enum class Asked {
    Answered,     // it will come to the front
    Unreachable,  // no socket (yet, or any more) to connect to
    Closing,      // it took the connection and closed it unanswered
};

// One request to the copy behind `address` to come to the front, waiting for
// its answer until `deadline`. `lastError` keeps why a connect failed.
std::expected<Asked, Error> askOnce(const sockaddr_un& address, std::string_view token, Clock::time_point deadline,
                                    int& lastError) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return std::unexpected(instanceError("socket", errno));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        lastError = errno;
        return Asked::Unreachable;
    }
    // A copy that stopped listening meanwhile resets the connection.
    if (!writeAll(fd.get(), fmt::format("{} {}\n", requestWord, token))) return Asked::Closing;
    const std::string reply = readLine(fd.get(), deadline);
    if (reply == answer) return Asked::Answered;
    if (reply.empty() && Clock::now() < deadline) return Asked::Closing;
    return std::unexpected(Error("single instance: the running copy did not answer"));
}

std::expected<UniqueFd, Error> listenOn(const sockaddr_un& address, const std::string& path) {
    // A socket left by a copy that was killed: the lock says nobody owns it.
    ::unlink(path.c_str());
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener) return std::unexpected(instanceError("socket", errno));
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::unexpected(instanceError("bind " + path, errno));
    if (::listen(listener.get(), 8) != 0) return std::unexpected(instanceError("listen", errno));
    return listener;
}

}  // namespace

SingleInstance::SingleInstance(int lock, int listener, std::string socketPath)
    : lock_(lock), listener_(listener), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    stopAnswering();
    if (lock_ >= 0) ::close(lock_);
}

void SingleInstance::stopAnswering() {
    if (listener_ < 0) return;
    // Unlinked while the lock is still held, so no later copy loses its socket.
    ::unlink(socketPath_.c_str());
    ::close(listener_);
    listener_ = -1;
}

int SingleInstance::listenDescriptor() const { return listener_; }

std::optional<std::string> SingleInstance::acceptActivation() {
    if (listener_ < 0) return std::nullopt;
    UniqueFd peer(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer) return std::nullopt;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.uid != ::getuid())
        return std::nullopt;
    std::string line = readLine(peer.get(), Clock::now() + std::chrono::milliseconds(200));
    if (!line.ends_with('\n') || !line.starts_with(requestWord)) return std::nullopt;
    line.pop_back();
    std::string token = line.substr(requestWord.size());
    if (!token.empty() && token.front() == ' ') token.erase(0, 1);
    (void)writeAll(peer.get(), answer);
    return token;
}

std::expected<InstanceClaim, Error> claimSingleInstance(std::string_view appID, const std::filesystem::path& lockFolder,
                                                        const InstanceClaimOptions& options) {
    // A lock that cannot be set up guards nothing, but must not keep the
    // application from starting: the caller runs unguarded and says why.
    const auto unguarded = [](std::string why) {
        return InstanceClaim{InstanceClaim::Outcome::Unguarded, {}, std::move(why)};
    };
    std::error_code created;
    std::filesystem::create_directories(lockFolder, created);
    if (created) return unguarded(fmt::format("single instance: create {}: {}", lockFolder.string(), created.message()));
    const auto lockPath = lockFolder / "instance.lock";
    UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    // flock needs no write access: a lock file we may only read still locks.
    if (!lock && errno == EACCES) lock = UniqueFd(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!lock) return unguarded(instanceError("open " + lockPath.string(), errno).message());

    // The socket lives in the private runtime folder only: anywhere else
    // another user could take or answer it. Without one the lock still guards.
    const auto folder = privateRuntimeFolder();
    std::string socketPath;
    std::optional<sockaddr_un> address;
    std::string noSocket;
    if (!folder) {
        noSocket = folder.error();
    } else {
        socketPath = fmt::format("{}/{}-{}.socket", *folder, appID, folderTag(lockFolder));
        address = socketAddress(socketPath);
        if (!address) noSocket = "runtime folder path too long";
    }

    const auto started = Clock::now();
    auto deadline = started + (address ? options.waitWithSocket : options.waitWithoutSocket);
    bool waiting = false;
    int lastError = 0;
    for (;;) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK) return unguarded(instanceError("lock " + lockPath.string(), errno).message());
        if (!waiting && options.onWaiting) options.onWaiting();
        waiting = true;
        if (address) {
            const auto asked = askOnce(*address, options.activationToken, deadline, lastError);
            if (!asked) return std::unexpected(asked.error());
            if (*asked == Asked::Answered) return InstanceClaim{InstanceClaim::Outcome::BroughtToFront, {}, {}};
            // A copy with the lock but without its socket is closing (or about
            // to listen): its queued writes may take far longer than an answer.
            deadline = std::max(deadline, started + options.waitWhileClosing);
        }
        // Unreachable or closing: a copy that is starting binds its socket
        // soon, one that is closing lets go of the lock soon.
        if (Clock::now() >= deadline) {
            if (!address) return InstanceClaim{InstanceClaim::Outcome::AlreadyRunning, {}, noSocket};
            return std::unexpected(instanceError("reach the running copy", lastError ? lastError : ETIMEDOUT));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Without its socket the lock still keeps a second copy out; it just
    // cannot be brought forward.
    int listener = -1;
    std::string why;
    if (address) {
        auto listening = listenOn(*address, socketPath);
        if (listening) listener = listening->release();
        else why = listening.error().message();
    }
    return InstanceClaim{InstanceClaim::Outcome::First,
                         std::unique_ptr<SingleInstance>(new SingleInstance(lock.release(), listener, socketPath)),
                         std::move(why)};
}

}  // namespace qv::platform
