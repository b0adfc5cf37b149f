#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv::platform {

struct InstanceClaim;
struct InstanceClaimOptions;

// Keeps one running copy of an application per user: the first copy holds a
// lock beside the files it guards and, where the user has a private runtime
// folder, listens on a local socket there; a later copy asks it over that
// socket to come to the front, and ends.
class SingleInstance final {
public:
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Whether later starts can reach this copy (it has a socket).
    bool answersLaterStarts() const { return listener_ >= 0; }
    // Readable when another copy asks this one to come to the front; -1
    // without a socket.
    int listenDescriptor() const;
    // Answers one waiting request; its activation token (which may be empty),
    // or nullopt when nothing valid was waiting. Waits at most 200 ms for a
    // request's text, from a process of this user only.
    std::optional<std::string> acceptActivation();
    // Closing: later starts are no longer answered (they wait for the lock
    // instead), while the lock stays until this object or the process ends.
    void stopAnswering();
    // Leaves the lock to the process: it then goes when the process ends,
    // after its last thread, not when this object does.
    void keepLockUntilExit() { lock_ = -1; }

private:
    friend std::expected<InstanceClaim, Error> claimSingleInstance(std::string_view, const std::filesystem::path&,
                                                                   const InstanceClaimOptions&);
    SingleInstance(int lock, int listener, std::string socketPath);
    int lock_;
    int listener_;
    std::string socketPath_;
};

struct InstanceClaim {
    enum class Outcome {
        First,           // this process holds the application: `instance`
        BroughtToFront,  // another copy runs and was asked to come forward
        AlreadyRunning,  // another copy holds the lock and has no socket to ask (`why`)
        Unguarded,       // the lock could not be set up (`why`): nothing keeps a second copy out
    };
    Outcome outcome = Outcome::First;
    std::unique_ptr<SingleInstance> instance;
    // Also set for `First` when its socket could not be set up.
    std::string why;
};

struct InstanceClaimOptions {
    // The launcher's startup token, handed to the running copy; may be empty.
    std::string activationToken{};
    // How long a later start waits for a running copy to answer, or for a
    // closing one to let go of the lock. Generous: the first copy answers
    // once its window is built.
    std::chrono::milliseconds waitWithSocket{10000};
    // The same without a socket, where only a closing copy can end the wait.
    std::chrono::milliseconds waitWithoutSocket{5000};
    // How long a later start waits, with a socket, for a copy that no longer
    // answers because it is closing: at least as long as that copy's
    // wind-down may take. Never less than waitWithSocket.
    std::chrono::milliseconds waitWhileClosing{10000};
    // Called once when the lock is found held, before waiting.
    std::function<void()> onWaiting{};
};

// Claims `appID` for this user with a lock in `lockFolder` (the folder of the
// application's own files, created when missing), so that two copies never
// write them side by side. When another copy holds it: asks that copy to
// come forward when it has a socket; a copy that is closing (no answer, no
// socket) is waited for (up to waitWhileClosing), and once it has ended this
// start takes over. An error says that a copy runs but did not answer in
// time; a lock that cannot be set up is `Unguarded`, not an error.
std::expected<InstanceClaim, Error> claimSingleInstance(std::string_view appID, const std::filesystem::path& lockFolder,
                                                        const InstanceClaimOptions& options);

}  // namespace qv::platform
