#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"

namespace qv::platform {

// What a read of a credential entry found, without asking the user anything.
struct CredentialRead {
    enum class State {
        Found,      // `secret` holds the entry
        Missing,    // the store is open and holds no entry
        Locked,     // the entry, or the keyring that would hold it, is locked
        NoService,  // no credential store is there (no bus, nobody owns the name); `detail` says why
    };
    State state = State::Missing;
    std::string secret;
    std::string detail;
};

// One protected entry of this user's credential store holding one secret text.
// Calls block on the store until it answers or `ctx` ends; then they return
// the context's error. Only unlock, write and erase may ask the user (the
// desktop's unlock prompt): call them on a user's action. Safe to call from
// many threads.
class CredentialEntry {
public:
    virtual ~CredentialEntry() = default;

    // Never unlocks: a locked keyring is reported as such, not as "missing".
    // A store that is there but fails (a timeout, a refusal) is an error.
    virtual std::expected<CredentialRead, Error> read(const Context& ctx) = 0;
    // Asks the store to unlock what holds the entry; an error when it stays
    // locked (the user dismissed the prompt) or cannot be reached.
    virtual std::expected<void, Error> unlock(const Context& ctx) = 0;
    // Creates or replaces the entry.
    virtual std::expected<void, Error> write(const Context& ctx, std::string_view secret) = 0;
    // Deletes the entry; deleting a missing entry succeeds.
    virtual std::expected<void, Error> erase(const Context& ctx) = 0;
};

// The system credential store's entry for `account` of `service`.
std::shared_ptr<CredentialEntry> systemCredentialEntry(std::string service, std::string account);

}  // namespace qv::platform
