#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"

namespace qv::platform {

// One protected entry of this user's credential store holding one secret text.
// Calls block on the store (which may ask the user to unlock it) until it
// answers or `ctx` ends; then they return the context's error. Safe to call
// from many threads.
class CredentialEntry {
public:
    virtual ~CredentialEntry() = default;

    // The secret; nullopt when the entry does not exist. A store that is
    // locked may report a missing entry instead of an error.
    virtual std::expected<std::optional<std::string>, Error> read(const Context& ctx) = 0;
    // Creates or replaces the entry.
    virtual std::expected<void, Error> write(const Context& ctx, std::string_view secret) = 0;
    // Deletes the entry; deleting a missing entry succeeds.
    virtual std::expected<void, Error> erase(const Context& ctx) = 0;
};

// The system credential store's entry for `account` of `service`.
std::shared_ptr<CredentialEntry> systemCredentialEntry(std::string service, std::string account);

}  // namespace qv::platform
