#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/credentials.h"

namespace qv::settings::testing {

// A credential entry in memory that can be slowed down, locked or made to fail.
class FakeCredentialEntry final : public platform::CredentialEntry {
public:
    std::optional<std::string> secret;
    std::optional<Error> failure;  // every call fails with it
    // Like a locked keyring without a prompt: reads say locked, writes fail.
    std::atomic<bool> locked{false};
    // Set: no store answers reads, with these words; writes fail.
    std::optional<std::string> noService;
    // Unlock fails (the user dismissed the prompt) while set.
    std::atomic<bool> unlockRefused{false};
    std::atomic<int> unlocks{0};
    std::chrono::milliseconds readDelay{0};
    // While set and running, reads wait for it to end (or for their context).
    std::optional<Context> readGate;
    // While set and running, writes wait for it to end (or for their context).
    std::optional<Context> writeGate;
    // Writes wait for writeGate alone and then succeed: the store had the
    // secret before the cancellation reached it.
    std::atomic<bool> finishesDespiteCancel{false};
    // Writes wait for writeGate alone, store the secret and then report the
    // cancellation that came meanwhile, as a D-Bus call cancelled after its
    // request went out does.
    std::atomic<bool> storesThenReportsCancel{false};
    // Whether any write was given a deadline: writes wait for a person.
    std::atomic<bool> writeHadDeadline{false};
    std::atomic<int> reads{0};
    std::atomic<int> readsDone{0};
    std::atomic<int> writes{0};

    // Answers with what was stored when the call came in, after `readDelay`.
    std::expected<platform::CredentialRead, Error> read(const Context& ctx) override {
        using State = platform::CredentialRead::State;
        ++reads;
        std::expected<platform::CredentialRead, Error> answer;
        {
            std::lock_guard guard(lock_);
            if (failure) answer = std::unexpected(*failure);
            else if (noService) answer = platform::CredentialRead{State::NoService, {}, *noService};
            else if (locked) answer = platform::CredentialRead{State::Locked, {}, {}};
            else if (secret) answer = platform::CredentialRead{State::Found, *secret, {}};
            else answer = platform::CredentialRead{State::Missing, {}, {}};
        }
        if (readGate) {
            const Context held = readGate->withCancel();
            const auto sub = ctx.onDone([held] { held.cancel(); });
            held.wait();
        }
        if (readDelay.count() > 0 && ctx.waitFor(readDelay)) return std::unexpected(*ctx.err());
        if (auto ended = ctx.err()) return std::unexpected(*ended);
        ++readsDone;
        return answer;
    }
    std::expected<void, Error> unlock(const Context&) override {
        ++unlocks;
        std::lock_guard guard(lock_);
        if (noService) return std::unexpected(Error("secret service: " + *noService));
        if (unlockRefused) return std::unexpected(Error("secret service: the keyring stayed locked"));
        locked = false;
        return {};
    }
    std::expected<void, Error> write(const Context& ctx, std::string_view text) override {
        return change(ctx, std::string(text));
    }
    std::expected<void, Error> erase(const Context& ctx) override { return change(ctx, std::nullopt); }

    void set(std::optional<std::string> text) {
        std::lock_guard guard(lock_);
        secret = std::move(text);
    }
    std::optional<std::string> stored() {
        std::lock_guard guard(lock_);
        return secret;
    }

private:
    std::expected<void, Error> change(const Context& ctx, std::optional<std::string> text) {
        ++writes;
        if (ctx.deadline()) writeHadDeadline = true;
        if (writeGate && (finishesDespiteCancel || storesThenReportsCancel)) {
            writeGate->wait();
        } else if (writeGate) {
            const Context held = writeGate->withCancel();
            const auto sub = ctx.onDone([held] { held.cancel(); });
            held.wait();
            if (auto ended = ctx.err()) return std::unexpected(*ended);
        }
        std::lock_guard guard(lock_);
        if (failure) return std::unexpected(*failure);
        if (noService) return std::unexpected(Error("secret service: " + *noService));
        if (locked) return std::unexpected(Error("secret service: the collection is locked"));
        secret = std::move(text);
        if (auto ended = ctx.err(); ended && storesThenReportsCancel) return std::unexpected(*ended);
        return {};
    }

    std::mutex lock_;
};

}  // namespace qv::settings::testing
