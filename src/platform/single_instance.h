#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv::platform {

struct InstanceClaim;

// Keeps one running copy of an application per user: the first copy holds a
// lock and listens on a local socket in the user's runtime folder; a later
// copy asks it over that socket to come to the front, and ends.
class SingleInstance final {
public:
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Readable when another copy asks this one to come to the front.
    int listenDescriptor() const;
    // Answers one waiting request; its activation token (which may be empty),
    // or nullopt when nothing valid was waiting. Waits at most 200 ms for a
    // request's text, from a process of this user only.
    std::optional<std::string> acceptActivation();

private:
    friend std::expected<InstanceClaim, Error> claimSingleInstance(std::string_view, std::string_view);
    SingleInstance(int lock, int listener, std::string socketPath);
    int lock_;
    int listener_;
    std::string socketPath_;
};

struct InstanceClaim {
    enum class Outcome {
        First,           // this process holds the application: `instance`
        BroughtToFront,  // another copy runs and was asked to come forward
        Unguarded,       // no private runtime folder: runs without the guard (`why`)
    };
    Outcome outcome = Outcome::Unguarded;
    std::unique_ptr<SingleInstance> instance;
    std::string why;
};

// Claims `appID` for this user. When another copy holds it, sends it
// `activationToken` (the launcher's startup token, may be empty) and waits at
// most 10 s for its answer (it answers once its window is built); an error
// says that copy runs but did not answer.
std::expected<InstanceClaim, Error> claimSingleInstance(std::string_view appID, std::string_view activationToken);

}  // namespace qv::platform
